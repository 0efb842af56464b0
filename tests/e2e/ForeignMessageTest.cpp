// Another X client posting window messages to the panel and to the plug-in's
// windows: only the panel's close and restore messages are taken; everything
// else is dropped, whatever its code.
#include "ProgramFolder.h"
#include "X11Fixture.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace e2e {
namespace {

using namespace win;

std::map<unsigned long, XWinInfo> VisibleWindowsOf(pid_t pid) {
  RunResult r = RunProgram({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
  std::map<unsigned long, XWinInfo> out;
  std::size_t at = 0;
  for (std::size_t nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) {
    if (nl > at) {
      unsigned long id = std::stoul(r.out.substr(at, nl - at));
      out[id] = QueryWindow(id);
    }
  }
  return out;
}

// Posts messages the way the window system does between processes, in one
// stream on a connection of its own (one round trip per message would take
// minutes for the whole range).
class Poster {
 public:
  explicit Poster(const std::string& display) : m_d(XOpenDisplay(display.c_str())) {
    if (m_d) m_type = XInternAtom(m_d, "_VORLANE_MESSAGE", False);
  }
  ~Poster() {
    if (m_d) XCloseDisplay(m_d);
  }
  bool ok() const { return m_d != nullptr; }
  void Post(unsigned long window, UINT msg, WPARAM wp, LPARAM lp) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = m_type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(msg);
    e.xclient.data.l[1] = long(std::uint64_t(wp) & 0xFFFFFFFFu);
    e.xclient.data.l[2] = long(std::uint64_t(wp) >> 32);
    e.xclient.data.l[3] = long(std::uint64_t(lp) & 0xFFFFFFFFu);
    e.xclient.data.l[4] = long(std::uint64_t(lp) >> 32);
    XSendEvent(m_d, window, False, NoEventMask, &e);
  }
  void Sync() { XSync(m_d, False); }

 private:
  Display* m_d = nullptr;
  Atom m_type = None;
};

class ForeignMessageTest : public X11Test {};

TEST_F(ForeignMessageTest, OnlyThePanelsCloseAndRestoreAreTakenFromAnotherClient) {
  ProgramFolder folder("SysMon", ProgramFolder::App::Demo);
  Background panel({folder.program()}, {{"VORLANE_PLATFORM", "x11"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  HWND h = 0;
  ASSERT_TRUE(
      PumpUntil([&] { return (h = FindWindowW(u"TMainForm", u"SysMon")) != 0 && QueryWindow(h.Id()).viewable; }, 20000))
      << panel.Errors();
  std::map<unsigned long, XWinInfo> shown;
  // The plug-in's windows are shown before the panel puts them in place.
  auto placed = [&] {
    shown = VisibleWindowsOf(panel.pid());
    std::vector<XWinInfo> geometry;
    for (const auto& [window, info] : shown) geometry.push_back(info);
    return shown.size() >= kDemoWindows && DemoWindowsPlaced(geometry);
  };
  ASSERT_TRUE(Eventually(placed, 10000)) << "the panel and the plug-in's windows: " << shown.size();
  const std::map<unsigned long, XWinInfo> before = shown;

  // Minimized first, so that the restore at the end shows every message
  // before it was handled.
  Xdo({"mousemove", std::to_string(kPanelX + kMinimize.x), std::to_string(kPanelY + kMinimize.y), "sleep", "0.1",
       "click", "1"});
  ASSERT_TRUE(Eventually([&] { return !QueryWindow(h.Id()).viewable; }, 5000)) << "minimized";

  Poster poster(m_xvfb->name());
  ASSERT_TRUE(poster.ok());
  // Every application and framework code, with the restore marker in wParam,
  // to every window; a few window-system codes too (a timer whose lParam
  // would be called, close, destroy, minimize).
  for (const auto& [window, info] : before) {
    for (UINT msg = WM_USER; msg < 0xC000; ++msg) {
      if (window == h.Id() && (msg == WM_USER + 1 || msg == WM_USER + 3)) continue;
      poster.Post(window, msg, 0x55, 0);
    }
    poster.Post(window, WM_TIMER, 1, LPARAM(0x41414141));
    poster.Post(window, WM_CLOSE, 0, 0);
    poster.Post(window, WM_DESTROY, 0, 0);
    poster.Post(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  }
  // The plug-in's windows take nothing from outside, not even the panel's codes.
  for (const auto& [window, info] : before) {
    if (window == h.Id()) continue;
    poster.Post(window, WM_USER + 1, 0x55, 0);
    poster.Post(window, WM_USER + 3, 0x55, 0);
  }
  poster.Sync();

  // The restore arrives after all of it.
  RunResult restore = RunProgram({VORLANECTL, "restore", "SysMon"});
  EXPECT_EQ(restore.status, 0) << restore.err;
  ASSERT_TRUE(Eventually([&] { return QueryWindow(h.Id()).viewable; }, 20000)) << "restored: " << panel.Errors();
  // The plug-in's windows come back with the panel; none of the messages
  // before the restore may have moved, hidden or added one.
  std::map<unsigned long, XWinInfo> after;
  Eventually([&] { return (after = VisibleWindowsOf(panel.pid())).size() >= before.size(); }, 10000);
  ASSERT_EQ(after.size(), before.size()) << panel.Errors();
  for (const auto& [window, was] : before) {
    ASSERT_EQ(after.count(window), 1u) << std::hex << window;
    const XWinInfo& now = after[window];
    EXPECT_EQ((std::vector<int>{now.x, now.y, now.width, now.height}),
              (std::vector<int>{was.x, was.y, was.width, was.height}))
        << std::hex << window;
  }
  EXPECT_FALSE(panel.Wait(0).has_value()) << "the panel still runs";

  RunResult close = RunProgram({VORLANECTL, "close", "SysMon"});
  EXPECT_EQ(close.status, 0) << close.err;
  std::optional<int> status = panel.Wait(10000);
  ASSERT_TRUE(status.has_value()) << "the close message still ends the panel";
  EXPECT_EQ(*status, 0) << panel.Errors();
  EXPECT_EQ(panel.Errors().find("Sanitizer"), std::string::npos) << panel.Errors();
  EXPECT_EQ(panel.Errors().find("runtime error"), std::string::npos) << panel.Errors();
}

}  // namespace
}  // namespace e2e
