/*
 * Gives end-to-end tests a virtual X server, child programs to run against it, and windows of
 * their own in the test process. SetUp starts the server, and Connect points the environment and
 * the in-process window system at it, so tools run later reach the same display. Messages for the
 * test's windows go through Proc, which logs them in static state that Connect clears for the next
 * test. Tests act through xdotool or window calls, wait with PumpUntil or Eventually, then compare
 * the log with what xwininfo, xprop or a screen capture reports.
 */
#include "X11Fixture.h"

#include "platform/winsys/Headless.h"
#include "platform/winsys/x11/ScreenCapture.h"
#include "platform/winsys/x11/X11Backend.h"
#include "platform/winsys/x11/X11Platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow from the given strings, so that vector must outlive the spawn call and stay
// unchanged. The closing null ends the list for posix_spawn.
std::vector<char*> Argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

using testsupport::StopChild;
using testsupport::WaitChild;

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// mkstemp replaces the X's in place and creates the file. Only the name is kept, because
// Background has the child open the file by path.
std::string TempFile(const char* tag) {
  std::string path = std::string("/tmp/vorlane-e2e-") + tag + "-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

win::x11::X11Backend* Backend() { return dynamic_cast<win::x11::X11Backend*>(&win::CurrentBackend()); }

}  // namespace

std::optional<Xvfb> Xvfb::Start(int width, int height, const std::string& framebufferDir) {
  testsupport::XvfbOptions options;
  options.width = width;
  options.height = height;
  // The black root (-br) is what the panel tests expect where no window covers the desktop. With
  // -noreset the server keeps its state when its last client leaves, which matters with
  // short-lived clients such as xwininfo.
  options.extraArgs = {"+extension", "SHAPE", "-br", "-noreset"};
  if (!framebufferDir.empty()) options.extraArgs.insert(options.extraArgs.end(), {"-fbdir", framebufferDir});
  Xvfb x;
  if (x.m_server.Start(options).empty()) return std::nullopt;
  return x;
}

// Both pipes are read in one loop, so a child that fills one of them cannot block while the other
// is being waited on. A single deadline covers reading and the wait for exit. On timeout the child
// is stopped and the status is -1, but output read so far is kept.
RunResult RunProgram(const std::vector<std::string>& argv, int timeoutMs) {
  RunResult result;
  int out[2], err[2];
  if (pipe(out) != 0) return result;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  pid_t pid = -1;
  auto args = Argv(argv);
  int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends: while they stay open the pipes never report end of file,
  // and the loop below would run until the deadline.
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    result.err = "cannot start " + argv[0];
    return result;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && Clock::now() < deadline) {
    if (poll(p, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up can arrive without POLLIN; it still has to be read, since the read returning 0
      // is what closes the count for that pipe.
      if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n <= 0) {
        // poll skips negative descriptors. The real one stays in out or err and is closed after
        // the loop.
        p[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, std::size_t(n));
      }
    }
  }
  close(out[0]);
  close(err[0]);
  int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  std::optional<int> status = WaitChild(pid, std::max(left, 0));
  if (!status) {
    StopChild(pid);
    result.status = -1;
  } else {
    result.status = *status;
  }
  return result;
}

// Output goes to files rather than pipes, so a long-running child never waits for a reader and a
// test can look at the text at any time. If the spawn fails, m_pid becomes -1.
Background::Background(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env)
    : m_outPath(TempFile("out")), m_errPath(TempFile("err")) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // Inherited variables that env also names are left out, so the child sees one value for each.
    // With ASAN_OPTIONS in env, the inherited entry is dropped and the line below the loop adds
    // the new one.
    if (!env.count(v.substr(0, v.find('=')))) vars.push_back(v);
  }
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  auto envp = Argv(vars);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, m_outPath.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, m_errPath.c_str(), O_WRONLY | O_TRUNC, 0);
  auto args = Argv(argv);
  if (posix_spawnp(&m_pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Background::~Background() {
  // Once a status has been collected the system may give the pid to another process, so it must
  // not be signalled again.
  if (m_pid > 0 && !m_status) StopChild(m_pid);
  std::remove(m_outPath.c_str());
  std::remove(m_errPath.c_str());
}

// The status is kept, since a child can be reaped only once. No value means still running at the
// timeout; -1 is also the answer for a child that never started.
std::optional<int> Background::Wait(int timeoutMs) {
  if (m_pid <= 0) return -1;
  if (!m_status) m_status = WaitChild(m_pid, timeoutMs);
  return m_status;
}

bool Background::WaitForOutput(const std::string& text, int timeoutMs) {
  return Eventually([&] { return Output().find(text) != std::string::npos; }, timeoutMs);
}

std::string Background::Output() const { return ReadFile(m_outPath); }
std::string Background::Errors() const { return ReadFile(m_errPath); }

// The condition is tried before the deadline is checked, so a timeout of 0 still gives one try. It
// sleeps without handling messages; conditions that depend on in-process windows need PumpUntil.
bool Eventually(const std::function<bool()>& pred, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (pred()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ArtifactPath(const std::string& name) {
  std::string dir = std::string(VORLANE_BINARY_DIR) + "/e2e-artifacts";
  mkdir(dir.c_str(), 0755);
  return dir + "/" + name;
}

// Asks the server through xwininfo, so it works for windows of other processes too. If the tool
// fails, for example because the window is gone, ok is not set.
XWinInfo QueryWindow(unsigned long xid) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", xid);
  RunResult r = RunProgram({"xwininfo", "-id", id});
  XWinInfo info;
  if (r.status != 0) return info;
  // atoi skips the blanks after the label and stops at the line end: "Width: 1019" gives 1019. A
  // missing label gives 0.
  auto field = [&](const char* label) {
    std::size_t at = r.out.find(label);
    return at == std::string::npos ? 0 : std::atoi(r.out.c_str() + at + std::strlen(label));
  };
  info.x = field("Absolute upper-left X:");
  info.y = field("Absolute upper-left Y:");
  info.width = field("Width:");
  info.height = field("Height:");
  info.depth = field("Depth:");
  info.viewable = r.out.find("IsViewable") != std::string::npos;
  info.ok = true;
  return info;
}

// ---- in-process windows ------------------------------------------------------

std::vector<Rec> X11Test::s_log;
std::map<win::HWND, win::COLORREF> X11Test::s_colors;
// A handler that returns a value settles the message; one that returns nothing lets Proc go on
// with its default handling.
std::map<win::HWND, std::function<std::optional<win::LRESULT>(win::UINT, win::WPARAM, win::LPARAM)>>
    X11Test::s_handlers;

void X11Test::SetUp() {
  // The panel positions in ProgramFolder.h are worked out for this screen size, so the two must
  // change together.
  m_xvfb = Xvfb::Start(1920, 1080, FramebufferDir());
  if (!m_xvfb) GTEST_SKIP() << "no X server could be started (Xvfb)";
  Connect(m_xvfb->name());
}

void X11Test::Connect(const std::string& display) {
  setenv("DISPLAY", display.c_str(), 1);
  setenv("VORLANE_PLATFORM", "x11", 1);
  win::headless::Reset();
  std::optional<win::Platform> platform = win::x11::OpenPlatform(display.c_str());
  ASSERT_TRUE(platform) << "cannot open " << display;
  win::InstallPlatform(std::move(*platform));
  s_log.clear();
  s_colors.clear();
  s_handlers.clear();
  for (const char16_t* name : {u"TMainForm", u"TTool", u"Rec"}) {
    win::WNDCLASSW cls;
    cls.lpfnWndProc = &X11Test::Proc;
    cls.className = name;
    win::RegisterClassW(cls);
  }
}

void X11Test::TearDown() {
  // The window system lets go of the display before the server goes.
  win::headless::Reset();
  // Handlers may hold references to locals of the test that just ended.
  s_handlers.clear();
  if (m_xvfb) m_xvfb->Stop();
}

// Logging comes first, so messages that a handler consumes are in the log as well.
win::LRESULT X11Test::Proc(win::HWND h, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
  s_log.push_back({h, m, wp, lp});
  auto handler = s_handlers.find(h);
  if (handler != s_handlers.end()) {
    if (auto r = handler->second(m, wp, lp)) return *r;
  }
  // Claims the background is erased, leaving WM_PAINT as the one place that fills the window. A
  // window without an entry in s_colors is painted with 0, black.
  if (m == win::WM_ERASEBKGND) return 1;
  if (m == win::WM_PAINT) {
    win::PAINTSTRUCT ps;
    win::HDC dc = win::BeginPaint(h, &ps);
    win::RECT r;
    win::GetClientRect(h, &r);
    win::HBRUSH b = win::CreateSolidBrush(s_colors[h]);
    win::FillRect(dc, &r, b);
    win::DeleteObject(b);
    win::EndPaint(h, &ps);
    return 0;
  }
  return win::DefWindowProcW(h, m, wp, lp);
}

// The queue is emptied before each try, so the condition sees the effect of every message handled
// so far. A timeout of 0 makes one such round.
bool X11Test::PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    win::MSG msg;
    while (win::PeekMessageW(&msg, 0, 0, 0, win::PM_REMOVE)) {
      win::TranslateMessage(&msg);
      win::DispatchMessageW(&msg);
    }
    if (pred()) return true;
    if (Clock::now() >= deadline) return false;
    win::CurrentBackend().Wait(10);
  }
}

void X11Test::PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

win::HWND X11Test::MakeWindow(const char16_t* cls, const char16_t* caption, win::RECT r, win::COLORREF color,
                              win::DWORD exStyle, win::HWND owner, win::DWORD style) {
  win::HWND h = win::CreateWindowExW(exStyle, cls, caption, style, r.left, r.top, r.Width(), r.Height(), owner);
  s_colors[h] = color;
  return h;
}

unsigned long X11Test::Xid(win::HWND hwnd) const {
  auto* b = Backend();
  return b ? b->XWindowOf(hwnd) : 0;
}

std::string X11Test::Prop(win::HWND hwnd, const std::string& property) const {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", Xid(hwnd));
  return RunProgram({"xprop", "-id", id, property}).out;
}

bool X11Test::Saw(win::HWND hwnd, win::UINT msg) const { return !Seen(hwnd, msg).empty(); }

std::vector<Rec> X11Test::Seen(win::HWND hwnd, win::UINT msg) const {
  std::vector<Rec> out;
  for (const Rec& r : s_log) {
    if (r.hwnd == hwnd && r.msg == msg) out.push_back(r);
  }
  return out;
}

void X11Test::Xdo(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = RunProgram(argv);
  ASSERT_EQ(r.status, 0) << "xdotool failed: " << r.err;
}

win::HBITMAP X11Test::Capture() const { return m_xvfb ? win::x11::CaptureScreen(m_xvfb->name().c_str()) : 0; }

// Reads four bytes per pixel, stored blue, green, red. The point must lie inside the shot, as
// nothing checks it here.
win::COLORREF X11Test::PixelAt(win::HBITMAP shot, int x, int y) {
  const win::BYTE* p = win::BitmapRow(shot, y) + x * 4;
  return win::RGB(p[2], p[1], p[0]);
}

void X11Test::SaveShot(const std::string& name) const {
  win::HBITMAP shot = Capture();
  if (!shot) return;
  win::headless::WriteBitmapPng(shot, ArtifactPath(name + ".png"));
  win::DeleteObject(shot);
}

// The first round handles waiting messages and the requests they cause, XSync waits until the
// server has processed those, and the second round handles the events that came back. False keeps
// these events in the queue; True would discard them.
void X11Test::Sync() {
  auto* b = dynamic_cast<win::x11::X11Backend*>(&win::CurrentBackend());
  ASSERT_NE(b, nullptr);
  PumpUntil([] { return true; }, 0);
  XSync(b->connection().display(), False);
  PumpUntil([] { return true; }, 0);
}

bool X11Test::ShowAndWait(win::HWND hwnd, int cmd) {
  win::ShowWindow(hwnd, cmd);
  return PumpUntil([&] { return QueryWindow(Xid(hwnd)).viewable; });
}

// Input arrives in order, so once this move is logged, earlier pointer input to the window has
// been handled. The whole log is searched: a point already logged for the window matches at once,
// so choose a new one.
bool X11Test::PointerFence(win::HWND hwnd, win::POINT screen) {
  win::POINT client = screen;
  win::ScreenToClient(hwnd, &client);
  Xdo({"mousemove", std::to_string(screen.x), std::to_string(screen.y)});
  return PumpUntil([&] {
    for (const Rec& r : s_log) {
      if (r.hwnd != hwnd) continue;
      // Client-area moves carry client coordinates and non-client moves carry screen coordinates,
      // hence the two comparisons.
      if (r.msg == win::WM_MOUSEMOVE && r.lp == win::MAKELPARAM(client.x, client.y)) return true;
      if (r.msg == win::WM_NCMOUSEMOVE && r.lp == win::MAKELPARAM(screen.x, screen.y)) return true;
    }
    return false;
  });
}

std::optional<win::COLORREF> X11Test::ScreenPixel(int x, int y) const {
  if (!m_xvfb) return std::nullopt;
  Display* d = XOpenDisplay(m_xvfb->name().c_str());
  if (!d) return std::nullopt;
  // An 8-bit channel of an X pixel value.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    // Counting the trailing zeros of 0 is undefined, so an absent channel is answered first.
    if (!mask) return win::BYTE(0);
    unsigned long v = (pixel & mask) >> __builtin_ctzl(mask);
    int bits = __builtin_popcountl(mask);
    // Scales a channel to 8 bits: five bits holding 31 become 31 << 3 = 248, ten bits holding 1023
    // become 1023 >> 2 = 255.
    return win::BYTE(bits >= 8 ? v >> (bits - 8) : v << (8 - bits));
  };
  std::optional<win::COLORREF> out;
  if (XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap)) {
    unsigned long p = image->f.get_pixel(image, 0, 0);
    out = win::RGB(channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask));
    image->f.destroy_image(image);
  }
  XCloseDisplay(d);
  return out;
}

}  // namespace e2e
