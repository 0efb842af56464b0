// The system monitor: a demo application for the panel. Two windows side by
// side show the processor and the memory, refreshed every second from /proc;
// the status line carries a summary; "About" covers the panel with the mask
// while a small box is open.
#include <cmath>
#include <cstdio>
#include <optional>
#include <exception>
#include <memory>
#include <string>

#include "AboutBox.h"
#include "MonitorWindow.h"
#include "ProcStats.h"
#include "gui/widgets/GsButton.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Graphics.h"
#include "platform/winsys/User.h"
#include "vorlane/plugin.h"

namespace sysmon {
namespace {

constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 470;
constexpr win::UINT kRefreshMs = 1000;
constexpr std::uintptr_t kRefreshTimer = 1;

struct Monitor {
  AppData* app = nullptr;
  HostCallbackProc host = nullptr;
  win::HWND panel = 0;
  std::u16string pictures;  // the application folder's image folder
  std::unique_ptr<MonitorWindow> cpu;
  std::unique_ptr<MonitorWindow> memory;
  AppWindowItem items[2] = {};
  AppWindowList list = {0, items};
  std::optional<CpuTimes> lastCpu;
  bool paused = false;
  gs::GsButton* pause = nullptr;
};

Monitor& State() {
  static Monitor state;
  return state;
}

std::u16string U(const std::string& s) { return win::FromUtf8(s); }

std::string Format(const char* format, double a, double b = 0, double c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

void SendStatus(int status, const std::u16string& text) {
  Monitor& m = State();
  if (!m.host) return;
  StatusData data{};
  data.Status = status;
  const std::size_t n = std::min<std::size_t>(text.size(), VL_STRING_FIELD - 1);
  text.copy(data.Text, n);
  m.host(APMSG_STATUS, &data);
}

template <class Parser>
auto ReadAndParse(const char* path, Parser parse) -> decltype(parse(std::string_view())) {
  if (auto text = ReadSmallFile(path)) return parse(*text);
  return std::nullopt;
}

void Refresh() {
  Monitor& m = State();
  if (!m.cpu || !m.memory) return;
  std::optional<double> usage;
  if (auto stat = ReadSmallFile("/proc/stat")) {
    if (auto now = ParseCpuTimes(*stat)) {
      if (m.lastCpu) usage = CpuUsagePercent(*m.lastCpu, *now);
      m.lastCpu = now;
    }
  }
  auto load = ReadAndParse("/proc/loadavg", ParseLoadAverage);
  auto uptime = ReadAndParse("/proc/uptime", ParseUptimeSeconds);
  auto mem = ReadAndParse("/proc/meminfo", ParseMemoryInfo);

  m.cpu->SetGauge(usage.value_or(0) / 100.0, usage ? U(Format("%.0f %% busy", *usage)) : u"measuring\u2026");
  std::vector<std::u16string> cpuLines;
  if (load) {
    cpuLines.push_back(U(Format("Load  %.2f  %.2f  %.2f", load->one, load->five, load->fifteen)));
    cpuLines.push_back(U(Format("Tasks  %.0f running of %.0f", load->running, load->tasks)));
  } else {
    cpuLines.push_back(u"Load  unavailable");
  }
  if (uptime) {
    const double hours = std::floor(*uptime / 3600);
    const double minutes = std::floor((*uptime - hours * 3600) / 60);
    cpuLines.push_back(U(Format("Up  %.0f h %.0f min", hours, minutes)));
  }
  m.cpu->SetLines(cpuLines);

  std::vector<std::u16string> memLines;
  double usedShare = 0;
  if (mem) {
    const double total = double(mem->totalKiB) / (1024 * 1024);
    const double avail = double(mem->availableKiB) / (1024 * 1024);
    usedShare = (total - avail) / total;
    m.memory->SetGauge(usedShare, U(Format("%.0f %% in use", usedShare * 100)));
    memLines.push_back(U(Format("Used  %.1f GiB of %.1f GiB", total - avail, total)));
    memLines.push_back(U(Format("Available  %.1f GiB", avail)));
  } else {
    m.memory->SetGauge(0, u"unavailable");
  }
  m.memory->SetLines(memLines);

  // The panel starts the status line at its left edge for an application it
  // keeps no place for, where the logo and the title are; the padding keeps
  // the summary clear of both.
  std::string summary = std::string(56, ' ') + "CPU " + (usage ? Format("%.0f%%", *usage) : std::string("\u2013"));
  summary += mem ? "  \u00b7  Memory " + Format("%.0f%%", usedShare * 100) : "";
  SendStatus(APSTATUS_SHOW_INFO, U(summary));
}

void OnRefreshTimer(win::HWND, win::UINT, std::uintptr_t, win::DWORD) { Refresh(); }

// The part (0 left, 1 right) of the background the host cuts for both
// windows, or null.
std::unique_ptr<vcl::TBitmap> WindowBackground(int i) {
  Monitor& m = State();
  if (!m.host) return nullptr;
  BackgroundRequest request{2 * kWindowWidth, kWindowHeight, 0};
  m.host(APMSG_GET_BACKGROUND, &request);
  if (!request.Bitmap) return nullptr;
  vcl::TBitmap whole;
  whole.SetHandle(win::HBITMAP(request.Bitmap));  // ours from now on; freed with `whole`
  auto half = std::make_unique<vcl::TBitmap>();
  half->SetPixelFormat(vcl::pf24bit);
  half->SetSize(kWindowWidth, kWindowHeight);
  half->Canvas()->CopyRect(vcl::TRect(0, 0, kWindowWidth, kWindowHeight), whole.Canvas(),
                           vcl::TRect(i * kWindowWidth, 0, (i + 1) * kWindowWidth, kWindowHeight));
  return half;
}

void ShowAbout(vcl::TObject* sender) {
  Monitor& m = State();
  m.host(APMSG_MASK_ON, nullptr);
  RunAboutBox(m.panel, m.pictures);
  m.host(APMSG_MASK_OFF, nullptr);
  // The keyboard goes back to the button that opened the box (the mask going
  // away leaves it with the panel). A close that arrived meanwhile has not
  // run yet: the button still exists.
  if (auto* button = dynamic_cast<vcl::TWinControl*>(sender); button && button->CanFocus()) button->SetFocus();
}

// Stops and resumes the refresh; the figures stay as they were.
void TogglePause(vcl::TObject*) {
  Monitor& m = State();
  if (!m.cpu) return;
  m.paused = !m.paused;
  if (m.paused)
    win::KillTimer(m.cpu->Handle(), kRefreshTimer);
  else
    win::SetTimer(m.cpu->Handle(), kRefreshTimer, kRefreshMs, OnRefreshTimer);
  if (m.pause) m.pause->SetCaption(m.paused ? u"Resume" : u"Pause");
}

struct ButtonTargets {
  void Click(vcl::TObject* sender) { ShowAbout(sender); }
  void Pause(vcl::TObject* sender) { TogglePause(sender); }
};

void CreateWindows(const HostRegistration& registration) {
  Monitor& m = State();
  m.panel = win::HWND(registration.Panel);
  m.host = registration.Callback;
  m.cpu = std::make_unique<MonitorWindow>(m.panel, u"Processor", kWindowWidth, kWindowHeight);
  m.memory = std::make_unique<MonitorWindow>(m.panel, u"Memory", kWindowWidth, kWindowHeight);
  if (m.app && m.app->Info) m.pictures = std::u16string(m.app->Info->Folder) + u"image/";
  // The backgrounds first: each button keeps the part of its window's
  // background that shows through its transparent pixels. The windows keep
  // only the band they redraw and fetch the rest again when they need it.
  static ButtonTargets targets;
  for (int i = 0; i < 2; ++i) {
    MonitorWindow* window = i == 0 ? m.cpu.get() : m.memory.get();
    const std::unique_ptr<vcl::TBitmap> background = WindowBackground(i);
    window->SetBackground(background.get(), [i] { return WindowBackground(i); });
    gs::GsButton* button = window->AddButton(i == 0 ? u"Pause" : u"About", m.pictures, background.get());
    if (i == 0) {
      m.pause = button;
      m.pause->OnClick = vcl::Bind<&ButtonTargets::Pause>(&targets);
    } else {
      button->OnClick = vcl::Bind<&ButtonTargets::Click>(&targets);
    }
  }
  // Tab goes from one window's button on to the other's.
  m.cpu->SetNextWindow(m.memory.get());
  m.memory->SetNextWindow(m.cpu.get());
  m.items[0] = {0, m.cpu->Handle().Id(), kWindowWidth, kWindowHeight, 0};
  m.items[1] = {0, m.memory->Handle().Id(), kWindowWidth, kWindowHeight, 0};
  m.list.Count = 2;
  m.paused = false;
  Refresh();
  win::SetTimer(m.cpu->Handle(), kRefreshTimer, kRefreshMs, OnRefreshTimer);
}

void HideWindows() {
  Monitor& m = State();
  for (auto* w : {m.cpu.get(), m.memory.get()})
    if (w) win::ShowWindow(w->Handle(), win::SW_HIDE);
}

void DestroyWindows() {
  Monitor& m = State();
  if (m.cpu) win::KillTimer(m.cpu->Handle(), kRefreshTimer);
  m.list.Count = 0;
  m.pause = nullptr;
  m.cpu.reset();
  m.memory.reset();
}

std::int32_t HandleCommand(std::uint32_t code, void* param) {
  Monitor& m = State();
  switch (code) {
    case APCMD_INIT_WORD:
      if (param) *static_cast<std::int32_t*>(param) = 1;
      break;
    case APCMD_GET_LAYOUT:
      m.app = static_cast<AppData*>(param);
      if (m.app) m.app->LayoutMode = 0;  // the two windows side by side
      break;
    case APCMD_GET_IDLE_PROC: break;     // the refresh rides on a timer; no idle work
    case APCMD_GET_MESSAGE_HOOK: break;  // no hook: the record stays zero
    case APCMD_REGISTER_HOST:
      if (auto* registration = static_cast<HostRegistration*>(param)) {
        CreateWindows(*registration);
        registration->Windows = &m.list;
      }
      break;
    case APCMD_MINIMIZED: HideWindows(); break;
    case APCMD_STOP: DestroyWindows(); break;
    default: break;
  }
  return 0;
}

}  // namespace
}  // namespace sysmon

extern "C" __attribute__((visibility("default"))) std::int32_t Command(std::uint32_t code, void* param) {
  try {
    return sysmon::HandleCommand(code, param);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sysmon: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "sysmon: unexpected failure\n");
  }
  return 0;
}
