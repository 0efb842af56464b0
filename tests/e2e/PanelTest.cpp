// The panel program on a real X server: where it appears, its shape, dragging,
// the caption buttons, remote control and the one-panel-per-application rule.
// Each test lays out a program folder of its own (the program, the kit, the
// skin and an application) and starts the panel there.
#include "ProgramFolder.h"
#include "X11Fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace win;

class PanelTest : public X11Test {
 protected:
  std::unique_ptr<Background> Start(const ProgramFolder& folder) {
    // The panel's exit status is what these tests check; leak reports of the
    // sanitizer would replace it.
    return std::make_unique<Background>(
        std::vector<std::string>{folder.program()},
        std::map<std::string, std::string>{
            {"VORLANE_PLATFORM", "x11"}, {"VORLANE_RECORDER_LOG", folder.log()}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  }
  HWND WaitForPanel(const char16_t* name) {
    HWND found = 0;
    PumpUntil([&] { return (found = FindWindowW(u"TMainForm", name)) != 0 && QueryWindow(found.Id()).viewable; },
              20000);
    return found;
  }
  static std::vector<unsigned long> WindowsOf(pid_t pid) {
    RunResult r = RunProgram({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
    std::vector<unsigned long> out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(std::stoul(line));
    return out;
  }
  // Waits until the demo application's windows are shown where the panel
  // puts them (they are shown before they are moved there).
  static bool WaitForDemo(pid_t pid) {
    return Eventually(
        [&] {
          std::vector<XWinInfo> shown;
          for (unsigned long w : WindowsOf(pid)) shown.push_back(QueryWindow(w));
          return DemoWindowsPlaced(shown);
        },
        10000);
  }
  // Waits until the panel's skin is on the screen: its light title band, where
  // the black desktop shows until the panel paints.
  bool SkinShown() const {
    return Eventually(
        [&] {
          std::optional<COLORREF> c = ScreenPixel(kTitleBand.x, kTitleBand.y);
          return c && *c != RGB(0, 0, 0);
        },
        10000);
  }
  // A point of the title band with no text on it, on the screen.
  static constexpr POINT kTitleBand{kPanelX + kPanelW / 2, kPanelY + 20};
  static int CountPanels() {
    RunResult r = RunProgram({"xdotool", "search", "--class", "TMainForm"});
    int n = 0;
    for (char c : r.out) n += c == '\n';
    return n;
  }
  static std::string Commands(const ProgramFolder& f) {
    std::ifstream in(f.log());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // A press at panel point `from`, a move by (dx, dy) in steps, a release.
  void Drag(POINT from, int dx, int dy) {
    int x = kPanelX + from.x, y = kPanelY + from.y;
    Xdo({"mousemove",
         std::to_string(x),
         std::to_string(y),
         "sleep",
         "0.1",
         "mousedown",
         "1",
         "sleep",
         "0.1",
         "mousemove",
         std::to_string(x + dx / 2),
         std::to_string(y + dy / 2),
         "sleep",
         "0.1",
         "mousemove",
         std::to_string(x + dx),
         std::to_string(y + dy),
         "sleep",
         "0.2",
         "mouseup",
         "1"});
  }
  void ClickPanel(POINT at) {
    Xdo({"mousemove", std::to_string(kPanelX + at.x), std::to_string(kPanelY + at.y), "sleep", "0.1", "click", "1"});
  }
};

TEST_F(PanelTest, AppearsCentredOnTheWorkAreaWithItsClassCaptionAndShape) {
  ProgramFolder folder("SysMon", ProgramFolder::App::Demo);
  auto panel = Start(folder);
  HWND h = WaitForPanel(u"SysMon");
  ASSERT_TRUE(h) << panel->Errors();
  XWinInfo info = QueryWindow(h.Id());
  EXPECT_EQ((std::vector<int>{info.x, info.y, info.width, info.height}),
            (std::vector<int>{kPanelX, kPanelY, kPanelW, kPanelH}));
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", (unsigned long)h);
  EXPECT_NE(RunProgram({"xprop", "-id", id, "WM_CLASS"}).out.find("\"TMainForm\""), std::string::npos);
  EXPECT_NE(RunProgram({"xprop", "-id", id, "_NET_WM_NAME"}).out.find("\"SysMon\""), std::string::npos);
  // The skin's magenta corners are not part of the window: the desktop shows
  // once the skin does (the shape goes to the server before the pixels).
  ASSERT_TRUE(SkinShown());
  SaveShot("panel-demo");
  HBITMAP shot = Capture();
  ASSERT_TRUE(shot);
  EXPECT_EQ(PixelAt(shot, kPanelX, kPanelY), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(shot, kPanelX + kPanelW - 1, kPanelY + kPanelH - 1), RGB(0, 0, 0));
  DeleteObject(shot);
}

TEST_F(PanelTest, ADragOnTheBackgroundMovesThePanelAndThePluginWindowsTogether) {
  ProgramFolder folder("SysMon", ProgramFolder::App::Demo);
  auto panel = Start(folder);
  HWND h = WaitForPanel(u"SysMon");
  ASSERT_TRUE(h) << panel->Errors();
  ASSERT_TRUE(WaitForDemo(panel->pid())) << panel->Errors();
  std::map<unsigned long, XWinInfo> before;
  for (unsigned long w : WindowsOf(panel->pid())) before[w] = QueryWindow(w);
  ASSERT_GE(before.size(), kDemoWindows) << "the panel and the plug-in's windows";
  // A point of the skin left of the plug-in's windows.
  Drag(POINT{20, 300}, 60, 40);
  auto movedBy = [&](int dx, int dy) {
    for (const auto& [w, was] : before) {
      XWinInfo now = QueryWindow(w);
      if (now.x - was.x != dx || now.y - was.y != dy) return false;
    }
    return true;
  };
  EXPECT_TRUE(Eventually([&] { return movedBy(60, 40); }, 5000)) << QueryWindow(h.Id()).x;
  for (const auto& [w, was] : before) {
    XWinInfo now = QueryWindow(w);
    EXPECT_EQ(now.x - was.x, 60) << std::hex << w;
    EXPECT_EQ(now.y - was.y, 40) << std::hex << w;
  }
  SaveShot("panel-dragged");
}

TEST_F(PanelTest, ADragThatStartsOnACaptionButtonDoesNotMoveThePanel) {
  ProgramFolder folder("SysMon", ProgramFolder::App::Demo);
  auto panel = Start(folder);
  HWND h = WaitForPanel(u"SysMon");
  ASSERT_TRUE(h) << panel->Errors();
  // Released away from the button: no click either.
  Drag(kMinimize, -200, 150);
  // Then a drag on the background. The panel takes input in order: once this
  // drag has moved it, the first one was handled, and the panel sits where
  // this drag alone puts it (a minimized panel would not have moved).
  Drag(POINT{20, 300}, 60, 40);
  EXPECT_TRUE(Eventually(
      [&] {
        XWinInfo i = QueryWindow(h.Id());
        return i.x == kPanelX + 60 && i.y == kPanelY + 40;
      },
      5000));
  XWinInfo info = QueryWindow(h.Id());
  EXPECT_EQ(info.x, kPanelX + 60);
  EXPECT_EQ(info.y, kPanelY + 40);
  EXPECT_TRUE(info.viewable);
}

TEST_F(PanelTest, TheMaskCoversThePanelAsALayeredToolWindow) {
  ProgramFolder folder("SysMon", ProgramFolder::App::Demo);
  auto panel = Start(folder);
  HWND h = WaitForPanel(u"SysMon");
  ASSERT_TRUE(h) << panel->Errors();
  ASSERT_TRUE(WaitForDemo(panel->pid())) << panel->Errors();
  ASSERT_TRUE(SkinShown());
  const std::optional<COLORREF> band = ScreenPixel(kTitleBand.x, kTitleBand.y);
  // The demo's "About" button, at the bottom right of its right-hand window,
  // puts the mask over the panel while its box is up.
  std::vector<unsigned long> before = WindowsOf(panel->pid());
  XWinInfo right{};
  for (unsigned long w : before) {
    XWinInfo i = QueryWindow(w);
    if (w != h.Id() && i.x > right.x) right = i;
  }
  ASSERT_TRUE(right.ok) << "the demo's windows";
  Xdo({"mousemove", std::to_string(right.x + right.width - 76), std::to_string(right.y + right.height - 39), "sleep",
       "0.1", "click", "1"});
  unsigned long mask = 0;
  ASSERT_TRUE(Eventually(
      [&] {
        for (unsigned long w : WindowsOf(panel->pid())) {
          XWinInfo i = QueryWindow(w);
          if (w != h.Id() && i.x == kPanelX && i.y == kPanelY && i.width == kPanelW && i.height == kPanelH) mask = w;
        }
        return mask != 0;
      },
      10000))
      << "a window over the panel's rectangle";
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", mask);
  EXPECT_NE(RunProgram({"xprop", "-id", id, "_NET_WM_STATE"}).out.find("_NET_WM_STATE_SKIP_TASKBAR"),
            std::string::npos);
  EXPECT_NE(RunProgram({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}).out.find("_NET_WM_WINDOW_TYPE_UTILITY"),
            std::string::npos);
  // Per-pixel alpha: the mask lives on the server's ARGB visual.
  EXPECT_EQ(QueryWindow(mask).depth, 32);
  // It darkens the panel beneath.
  EXPECT_TRUE(Eventually(
      [&] {
        std::optional<COLORREF> now = ScreenPixel(kTitleBand.x, kTitleBand.y);
        return band && now && GetRValue(*now) < GetRValue(*band) && GetGValue(*now) < GetGValue(*band);
      },
      5000))
      << "the title band under the mask";
  SaveShot("panel-mask");
}

TEST_F(PanelTest, MinimizeButtonAndRemoteRestoreNotifyThePlugin) {
  ProgramFolder folder("RecApp", ProgramFolder::App::Recorder);
  auto panel = Start(folder);
  HWND h = WaitForPanel(u"RecApp");
  ASSERT_TRUE(h) << panel->Errors();
  ClickPanel(kMinimize);
  ASSERT_TRUE(Eventually([&] { return !QueryWindow(h.Id()).viewable; }, 5000)) << "minimized";
  EXPECT_TRUE(Eventually([&] { return Commands(folder).find("0x20016") != std::string::npos; })) << Commands(folder);
  SaveShot("panel-minimized");

  RunResult r = RunProgram({VORLANECTL, "restore", "RecApp"});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(Eventually([&] { return QueryWindow(h.Id()).viewable; }, 5000)) << "restored";
  EXPECT_TRUE(Eventually([&] { return Commands(folder).find("0x20017") != std::string::npos; })) << Commands(folder);
  // Shown again, the panel paints again over the desktop its window uncovered.
  EXPECT_TRUE(SkinShown());
  SaveShot("panel-restored");
}

TEST_F(PanelTest, TheCloseButtonStopsThePluginTwiceAndEndsWithZero) {
  ProgramFolder folder("RecApp", ProgramFolder::App::Recorder);
  auto panel = Start(folder);
  ASSERT_TRUE(WaitForPanel(u"RecApp")) << panel->Errors();
  ClickPanel(kClose);
  std::optional<int> status = panel->Wait(10000);
  ASSERT_TRUE(status.has_value()) << "the panel must end";
  EXPECT_EQ(*status, 0) << panel->Errors();
  EXPECT_EQ(Count(Commands(folder), "0x20003\n"), 2) << Commands(folder);
}

TEST_F(PanelTest, RemoteCloseEndsThePanelWithZero) {
  ProgramFolder folder("RecApp", ProgramFolder::App::Recorder);
  auto panel = Start(folder);
  ASSERT_TRUE(WaitForPanel(u"RecApp")) << panel->Errors();
  RunResult r = RunProgram({VORLANECTL, "close", "RecApp"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::optional<int> status = panel->Wait(10000);
  ASSERT_TRUE(status.has_value()) << "the panel must end";
  EXPECT_EQ(*status, 0) << panel->Errors();
  EXPECT_EQ(Count(Commands(folder), "0x20003\n"), 1) << Commands(folder);
}

TEST_F(PanelTest, OnePanelPerApplicationName) {
  ProgramFolder first("SysMon", ProgramFolder::App::Demo);
  auto panel = Start(first);
  ASSERT_TRUE(WaitForPanel(u"SysMon")) << panel->Errors();
  // The same application again: it leaves at once, without a window.
  auto again = Start(first);
  std::optional<int> status = again->Wait(10000);
  ASSERT_TRUE(status.has_value()) << "a second start must end by itself";
  EXPECT_EQ(*status, 0) << again->Errors();
  EXPECT_EQ(CountPanels(), 1);
  // Another application starts a panel of its own.
  ProgramFolder other("SysMon2", ProgramFolder::App::Demo);
  auto second = Start(other);
  EXPECT_TRUE(WaitForPanel(u"SysMon2")) << second->Errors();
  EXPECT_EQ(CountPanels(), 2);
}

}  // namespace
}  // namespace e2e
