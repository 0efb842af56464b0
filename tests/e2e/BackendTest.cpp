// The X11 backend seen from outside: what X clients read of our windows, what
// the server shows, and the input that xdotool sends coming back as messages.
#include "X11Fixture.h"

#include "platform/winsys/Headless.h"
#include "platform/winsys/x11/Connection.h"
#include "platform/winsys/x11/Presenter.h"
#include "platform/winsys/x11/X11Backend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace e2e {
namespace {

using namespace win;

// Xvfb is started with a black root window.
constexpr COLORREF kDesktop = RGB(0, 0, 0);

std::string Hex(unsigned long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", v);
  return buf;
}

class BackendTest : public X11Test {};

// A window manager played by the test on a connection of its own: it says
// which hints it takes and, when `redirect`, gets the map requests.
struct PlayedWindowManager {
  PlayedWindowManager(const std::string& display, const std::vector<const char*>& supported, bool redirect)
      : dpy(XOpenDisplay(display.c_str())) {
    if (!dpy) return;
    root = DefaultRootWindow(dpy);
    std::vector<Atom> atoms;
    for (const char* name : supported) atoms.push_back(XInternAtom(dpy, name, False));
    if (!atoms.empty())
      XChangeProperty(dpy, root, XInternAtom(dpy, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(atoms.data()), int(atoms.size()));
    if (redirect) XSelectInput(dpy, root, SubstructureRedirectMask);
    XSync(dpy, False);
  }
  ~PlayedWindowManager() {
    if (dpy) XCloseDisplay(dpy);
  }
  PlayedWindowManager(const PlayedWindowManager&) = delete;
  PlayedWindowManager& operator=(const PlayedWindowManager&) = delete;
  Atom Intern(const char* name) const { return XInternAtom(dpy, name, False); }

  Display* dpy;
  ::Window root = None;
};

TEST_F(BackendTest, WindowsCarryTheirClassCaptionAndHints) {
  HWND main = MakeWindow(u"TMainForm", u"Vorlane Demo", RECT{100, 100, 500, 300}, RGB(200, 30, 30));
  HWND tool = MakeWindow(u"TTool", u"Mask", RECT{120, 120, 320, 220}, RGB(30, 200, 30), WS_EX_TOOLWINDOW, main);
  ShowWindow(main, SW_SHOW);
  ShowWindow(tool, SW_SHOW);
  // The properties are requests of this process's connection.
  Sync();
  std::string pid = std::to_string(getpid());
  struct Case {
    HWND hwnd;
    const char* property;
    std::string expected;  // a part of xprop's line
    bool present;
  };
  const Case cases[] = {
      {main, "WM_CLASS", "\"TMainForm\"", true},
      {main, "_NET_WM_NAME", "= \"Vorlane Demo\"", true},
      {main, "WM_NAME", "= \"Vorlane Demo\"", true},
      {main, "_NET_WM_PID", "= " + pid, true},
      // No decorations; a window of its own may be moved, minimized and
      // closed by the window manager, an owned one only minimized and closed.
      {main, "_MOTIF_WM_HINTS", "= 0x3, 0x2c, 0x0, 0x0, 0x0", true},
      {main, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", true},
      {main, "_NET_WM_STATE", "SKIP_TASKBAR", false},
      {main, "WM_TRANSIENT_FOR", "window id", false},
      {tool, "WM_CLASS", "\"TTool\"", true},
      {tool, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER", true},
      {tool, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY", true},
      {tool, "WM_TRANSIENT_FOR", "window id # " + Hex(Xid(main)), true},
      {tool, "_MOTIF_WM_HINTS", "= 0x3, 0x28, 0x0, 0x0, 0x0", true},
  };
  for (const Case& c : cases) {
    std::string line = Prop(c.hwnd, c.property);
    EXPECT_EQ(line.find(c.expected) != std::string::npos, c.present)
        << (c.hwnd == main ? "main " : "tool ") << c.property << ": " << line;
  }
  // Styles changed after creation: a tool window made by SetWindowLong, a
  // topmost window made by SetWindowPos.
  HWND later = MakeWindow(u"Rec", u"later", RECT{600, 100, 700, 200}, RGB(1, 1, 1));
  ShowWindow(later, SW_SHOW);
  SetWindowLong(later, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
  SetWindowPos(later, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Sync();
  std::string state = Prop(later, "_NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_NE(Prop(later, "_NET_WM_WINDOW_TYPE").find("UTILITY"), std::string::npos);

  // A caption change reaches both names.
  SetWindowTextW(main, u"Renamed");
  Sync();
  EXPECT_NE(Prop(main, "_NET_WM_NAME").find("\"Renamed\""), std::string::npos);
  EXPECT_NE(Prop(main, "WM_NAME").find("\"Renamed\""), std::string::npos);
}

TEST_F(BackendTest, GeometryAndVisibilityFollowTheWindowSystem) {
  HWND h = MakeWindow(u"Rec", u"g", RECT{100, 120, 400, 320}, RGB(10, 20, 200));
  XWinInfo hidden = QueryWindow(Xid(h));
  ASSERT_TRUE(hidden.ok);
  EXPECT_FALSE(hidden.viewable) << "a window is not mapped before it is shown";

  EXPECT_TRUE(ShowAndWait(h));
  XWinInfo shown = QueryWindow(Xid(h));
  EXPECT_EQ((std::vector<int>{shown.x, shown.y, shown.width, shown.height}), (std::vector<int>{100, 120, 300, 200}));

  MoveWindow(h, 400, 300, 250, 150, TRUE);
  Sync();
  XWinInfo moved = QueryWindow(Xid(h));
  EXPECT_EQ((std::vector<int>{moved.x, moved.y, moved.width, moved.height}), (std::vector<int>{400, 300, 250, 150}));

  struct Step {
    int cmd;
    bool viewable;
  };
  for (Step s : {Step{SW_MINIMIZE, false}, Step{SW_RESTORE, true}, Step{SW_HIDE, false}, Step{SW_SHOW, true}}) {
    ShowWindow(h, s.cmd);
    EXPECT_TRUE(PumpUntil([&] { return QueryWindow(Xid(h)).viewable == s.viewable; })) << "after ShowWindow " << s.cmd;
  }
  // Another client moves the window: the window system follows.
  Xdo({"windowmove", std::to_string(Xid(h)), "700", "500"});
  ASSERT_TRUE(PumpUntil([&] {
    RECT r{};
    GetWindowRect(h, &r);
    return r.left == 700 && r.top == 500;
  }));
  EXPECT_TRUE(Saw(h, WM_MOVE));
  // A move by the window system stays where it was put, and the window does
  // not hear about its own move again as if the platform made it: once the
  // server has answered the move, its notice has been dispatched.
  s_log.clear();
  SetWindowPos(h, 0, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Sync();
  RECT r{};
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(Seen(h, WM_MOVE).size(), 1u);
}

// Pixels and shapes, with and without shared memory.
class PixelTest : public X11Test, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) setenv("VORLANE_X11_NO_SHM", "1", 1);
    X11Test::SetUp();
    unsetenv("VORLANE_X11_NO_SHM");
  }
};

TEST_P(PixelTest, ThePresentedPixelsAndShapesShow) {
  auto* backend = dynamic_cast<x11::X11Backend*>(&CurrentBackend());
  ASSERT_NE(backend, nullptr);

  // An opaque window with a window region that cuts its top-left corner.
  HWND shaped = MakeWindow(u"Rec", u"shaped", RECT{50, 50, 250, 150}, RGB(220, 40, 40));
  HRGN rgn = CreateRectRgn(0, 0, 200, 100);
  HRGN corner = CreateRectRgn(0, 0, 30, 30);
  CombineRgn(rgn, rgn, corner, RGN_DIFF);
  DeleteObject(corner);
  SetWindowRgn(shaped, rgn, TRUE);

  // A colour-keyed window: the key-coloured block shows what is beneath.
  const COLORREF key = RGB(255, 0, 255);
  HWND keyed = MakeWindow(u"Rec", u"keyed", RECT{300, 50, 500, 150}, RGB(40, 200, 40), WS_EX_LAYERED);
  SetLayeredWindowAttributes(keyed, key, 0, LWA_COLORKEY);
  RECT keyBlock{10, 10, 50, 50};
  s_handlers[keyed] = [&, keyed](UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(keyed, &ps);
    RECT all{0, 0, 200, 100};
    HBRUSH g = CreateSolidBrush(s_colors[keyed]), k = CreateSolidBrush(key);
    FillRect(dc, &all, g);
    FillRect(dc, &keyBlock, k);
    DeleteObject(g);
    DeleteObject(k);
    EndPaint(keyed, &ps);
    return 0;
  };

  // A per-pixel-alpha window: left half opaque blue, right half transparent.
  HWND alpha = MakeWindow(u"Rec", u"alpha", RECT{550, 50, 750, 150}, 0, WS_EX_LAYERED);
  HBITMAP content = CreateDIBitmap32(200, 100, 32);
  for (int y = 0; y < 100; ++y) {
    BYTE* row = BitmapRow(content, y);
    for (int x = 0; x < 100; ++x) {
      row[x * 4 + 0] = 255;
      row[x * 4 + 3] = 255;
    }
  }
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, content);
  POINT at{550, 50}, src{0, 0};
  SIZE size{200, 100};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  for (HWND h : {shaped, keyed, alpha}) ShowWindow(h, SW_SHOWNOACTIVATE);
  UpdateLayeredWindow(alpha, 0, &at, &size, mem, &src, 0, &blend, ULW_ALPHA);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(content);

  struct Probe {
    const char* what;
    int x, y;
    COLORREF expected;
  };
  // Waits until the screen shows what `probes` expect.
  auto shows = [&](const std::vector<Probe>& probes) {
    return PumpUntil([&] {
      for (const Probe& p : probes)
        if (ScreenPixel(p.x, p.y) != p.expected) return false;
      return true;
    });
  };
  const std::vector<Probe> probes = {
      {"inside the region", 150, 100, RGB(220, 40, 40)}, {"cut corner", 60, 60, kDesktop},
      {"keyed window body", 450, 120, RGB(40, 200, 40)}, {"key-coloured block", 320, 70, kDesktop},
      {"opaque half", 600, 100, RGB(0, 0, 255)},         {"transparent half", 700, 100, kDesktop},
  };
  EXPECT_TRUE(shows(probes));
  HBITMAP shot = Capture();
  ASSERT_TRUE(shot);
  for (const Probe& p : probes) EXPECT_EQ(PixelAt(shot, p.x, p.y), p.expected) << p.what;
  DeleteObject(shot);
  SaveShot(std::string("shapes-") + (GetParam() ? "shm" : "socket"));
  EXPECT_EQ(backend->connection().hasShm() && x11::SharedMemoryWorks(), GetParam())
      << "the pixels took the path this case is about";
  for (HWND h : {shaped, keyed})
    EXPECT_EQ(x11::IsSharedSurface(backend->connection().display(), DescribeTopLevel(h).pixels), GetParam())
        << "a window's surface is shared with the server exactly when shared memory works";

  if (backend->connection().argbVisual()) {
    EXPECT_EQ(QueryWindow(Xid(alpha)).depth, 32) << "per-pixel alpha lives on the ARGB visual";
  }

  // Repaints of a part reach the screen, and a key block drawn later cuts the
  // shape there too.
  s_colors[shaped] = RGB(250, 250, 10);
  RECT part{100, 0, 200, 100};
  InvalidateRect(shaped, &part, FALSE);
  keyBlock = RECT{150, 60, 190, 90};
  InvalidateRect(keyed, &keyBlock, FALSE);
  // The two repaints are seen first; what was not repainted is checked after.
  EXPECT_TRUE(shows({{"repainted part", 200, 100, RGB(250, 250, 10)}, {"new key block", 470, 130, kDesktop}}));
  shot = Capture();
  EXPECT_EQ(PixelAt(shot, 200, 100), RGB(250, 250, 10)) << "repainted part";
  EXPECT_EQ(PixelAt(shot, 100, 100), RGB(220, 40, 40)) << "the part not repainted keeps its pixels";
  EXPECT_EQ(PixelAt(shot, 470, 130), kDesktop) << "key block drawn in a later paint";
  EXPECT_EQ(PixelAt(shot, 320, 70), kDesktop) << "old key block, not repainted";
  DeleteObject(shot);
}

INSTANTIATE_TEST_SUITE_P(Presenter, PixelTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SharedMemory" : "Socket"; });

TEST_F(BackendTest, ThePointerGoesThroughCutOutAreasAndClickThroughWindows) {
  HWND lower = MakeWindow(u"Rec", u"lower", RECT{100, 100, 500, 400}, RGB(40, 40, 160));
  HWND upper = MakeWindow(u"Rec", u"upper", RECT{150, 150, 350, 300}, RGB(160, 40, 40));
  HRGN rgn = CreateRectRgn(0, 0, 200, 150);
  HRGN corner = CreateRectRgn(0, 0, 50, 50);
  CombineRgn(rgn, rgn, corner, RGN_DIFF);
  DeleteObject(corner);
  SetWindowRgn(upper, rgn, TRUE);
  ASSERT_TRUE(ShowAndWait(lower));
  ASSERT_TRUE(ShowAndWait(upper));
  // The shapes are requests of this process's connection.
  Sync();
  // The window X finds under the pointer, as another client sees it.
  auto windowAt = [&](int x, int y) {
    RunResult r = RunProgram({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "getmouselocation"});
    std::size_t at = r.out.find("window:");
    return at == std::string::npos ? 0ul : std::stoul(r.out.substr(at + 7));
  };
  EXPECT_EQ(windowAt(250, 250), Xid(upper)) << "inside the upper window";
  EXPECT_EQ(windowAt(160, 160), Xid(lower)) << "in the corner cut from the upper window";
  SetWindowLong(upper, GWL_EXSTYLE, WS_EX_LAYERED | WS_EX_TRANSPARENT);
  SetLayeredWindowAttributes(upper, 0, 255, LWA_ALPHA);
  Sync();
  EXPECT_EQ(windowAt(250, 250), Xid(lower)) << "a click-through layered window";
  SetWindowLong(upper, GWL_EXSTYLE, WS_EX_LAYERED);
  SetLayeredWindowAttributes(upper, 0, 255, LWA_ALPHA);
  Sync();
  EXPECT_EQ(windowAt(250, 250), Xid(upper)) << "layered without WS_EX_TRANSPARENT takes the pointer";
}

TEST_F(BackendTest, PointerAndKeysBecomeMessages) {
  HWND h = MakeWindow(u"Rec", u"input", RECT{200, 200, 500, 400}, RGB(90, 90, 200));
  ASSERT_TRUE(ShowAndWait(h));
  Xdo({"mousemove", "250", "260"});
  ASSERT_TRUE(PumpUntil([&] { return Saw(h, WM_MOUSEMOVE); }));
  Rec move = Seen(h, WM_MOUSEMOVE).back();
  EXPECT_EQ(GET_X_LPARAM(move.lp), 50);
  EXPECT_EQ(GET_Y_LPARAM(move.lp), 60);

  Xdo({"click", "1", "click", "3"});
  ASSERT_TRUE(PumpUntil([&] { return Saw(h, WM_RBUTTONUP); }));
  struct Expect {
    UINT msg;
    WPARAM keys;
  };
  for (Expect e : {Expect{WM_LBUTTONDOWN, MK_LBUTTON}, Expect{WM_LBUTTONUP, 0}, Expect{WM_RBUTTONDOWN, MK_RBUTTON},
                   Expect{WM_RBUTTONUP, 0}}) {
    std::vector<Rec> got = Seen(h, e.msg);
    ASSERT_EQ(got.size(), 1u) << std::hex << e.msg;
    EXPECT_EQ(got[0].wp, e.keys) << std::hex << e.msg;
    EXPECT_EQ(got[0].lp, MAKELPARAM(50, 60)) << std::hex << e.msg;
  }

  Xdo({"key", "a", "Return"});
  ASSERT_TRUE(PumpUntil([&] { return Seen(h, WM_KEYUP).size() >= 2; }));
  std::vector<Rec> downs = Seen(h, WM_KEYDOWN), chars = Seen(h, WM_CHAR);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].wp, WPARAM('A'));
  EXPECT_EQ(downs[1].wp, WPARAM(VK_RETURN));
  ASSERT_FALSE(chars.empty());
  EXPECT_EQ(chars[0].wp, WPARAM(u'a'));
}

TEST_F(BackendTest, CaptureFollowsThePointerOutsideTheWindow) {
  HWND h = MakeWindow(u"Rec", u"capture", RECT{200, 200, 400, 300}, RGB(90, 200, 90));
  ASSERT_TRUE(ShowAndWait(h));
  Xdo({"mousemove", "250", "250"});
  ASSERT_TRUE(PumpUntil([&] { return Saw(h, WM_MOUSEMOVE); }));
  SetCapture(h);
  s_log.clear();
  Xdo({"mousemove", "900", "700"});
  ASSERT_TRUE(PumpUntil([&] { return Saw(h, WM_MOUSEMOVE); })) << "the capture holder hears the pointer anywhere";
  Rec move = Seen(h, WM_MOUSEMOVE).back();
  EXPECT_EQ(GET_X_LPARAM(move.lp), 700);
  EXPECT_EQ(GET_Y_LPARAM(move.lp), 500);

  ReleaseCapture();
  s_log.clear();
  Xdo({"mousemove", "950", "750"});
  // Back into the window: once that move is heard, the one before it was
  // handled too, and only this one may have reached the window.
  ASSERT_TRUE(PointerFence(h, POINT{260, 260}));
  for (const Rec& r : Seen(h, WM_MOUSEMOVE)) {
    EXPECT_EQ(r.lp, MAKELPARAM(60, 60)) << "released: the pointer elsewhere is not heard";
  }
}

TEST_F(BackendTest, HoverAndLeaveRunOnTheRealClock) {
  HWND h = MakeWindow(u"Rec", u"hover", RECT{200, 200, 400, 300}, RGB(200, 90, 90));
  ASSERT_TRUE(ShowAndWait(h));
  Xdo({"mousemove", "300", "250"});
  ASSERT_TRUE(PumpUntil([&] { return Saw(h, WM_MOUSEMOVE); }));
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_HOVER | TME_LEAVE;
  tme.hwndTrack = h;
  tme.dwHoverTime = 150;
  DWORD start = GetTickCount();
  ASSERT_TRUE(TrackMouseEvent(&tme));
  ASSERT_TRUE(PumpUntil([&] { return Saw(h, WM_MOUSEHOVER); }, 3000));
  EXPECT_GE(GetTickCount() - start, 150u) << "hover comes after the hover time has passed";
  EXPECT_FALSE(Saw(h, WM_MOUSELEAVE));
  Xdo({"mousemove", "800", "800"});
  EXPECT_TRUE(PumpUntil([&] { return Saw(h, WM_MOUSELEAVE); }, 3000));
}

TEST_F(BackendTest, ACaptionDragMovesTheWindowItselfOnlyWithoutAWindowManagerThatCan) {
  struct Case {
    const char* what;
    const char* supported;  // _NET_SUPPORTED on the root, "" for no window manager
    POINT releaseAt;
    POINT expectedTopLeft;
  };
  // With a window manager that moves windows, the move is left to it (this
  // one is only pretended, so nothing moves), and the loop still ends when the
  // button goes up somewhere we get no event for.
  const Case cases[] = {
      {"our own move loop", "", POINT{350, 300}, POINT{300, 250}},
      {"the window manager's move", "_NET_WM_MOVERESIZE", POINT{900, 900}, POINT{200, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (*c.supported) {
      ASSERT_EQ(
          RunProgram({"xprop", "-root", "-f", "_NET_SUPPORTED", "32a", "-set", "_NET_SUPPORTED", c.supported}).status,
          0);
      // The change reached the server before xprop ended; the round trip
      // brings its notice here, and the backend reads the support again.
      Sync();
    }
    HWND h = MakeWindow(u"Rec", u"drag", RECT{200, 200, 500, 400}, RGB(120, 120, 30));
    s_handlers[h] = [](UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_NCHITTEST) return HTCAPTION;
      return std::nullopt;
    };
    ASSERT_TRUE(ShowAndWait(h));
    s_log.clear();
    Xdo({"mousemove", "250", "250", "mousedown", "1", "mousemove", "300", "280", "mousemove",
         std::to_string(c.releaseAt.x), std::to_string(c.releaseAt.y), "mouseup", "1"});
    ASSERT_TRUE(PumpUntil([&] { return Saw(h, WM_EXITSIZEMOVE); })) << [&] {
      std::string log;
      for (const Rec& r : s_log) log += std::to_string(r.msg) + " ";
      return log;
    }();
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top}), (std::vector<LONG>{c.expectedTopLeft.x, c.expectedTopLeft.y}));
    XWinInfo info = QueryWindow(Xid(h));
    EXPECT_EQ((std::vector<int>{info.x, info.y}),
              (std::vector<int>{int(c.expectedTopLeft.x), int(c.expectedTopLeft.y)}));
    // The pointer is free again once the button is up.
    s_log.clear();
    Xdo({"mousemove", "1000", "1000"});
    // Back over the window (all caption): the move away was handled first.
    ASSERT_TRUE(PointerFence(h, POINT{c.expectedTopLeft.x + 20, c.expectedTopLeft.y + 20}));
    EXPECT_FALSE(Saw(h, WM_MOUSEMOVE)) << "no capture once the button is up";
    DestroyWindow(h);
  }
}

TEST_F(BackendTest, TheServersTimeIsReadWithoutTakingOtherEventsFromTheQueue) {
  // A restore that another program asked for is stamped with the server's
  // time when no input of ours led to it.
  std::unique_ptr<x11::Connection> conn = x11::Connection::Open(m_xvfb->name().c_str());
  ASSERT_NE(conn, nullptr);
  Display* d = conn->display();
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  ::Window w =
      XCreateWindow(d, conn->root(), 0, 0, 10, 10, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &a);
  Atom other = XInternAtom(d, "_VORLANE_TEST_OTHER", False);
  long value = 7;
  XChangeProperty(d, w, other, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
  XSync(d, False);
  ASSERT_EQ(XPending(d), 1);

  Time first = conn->ServerTime(w);
  Time second = conn->ServerTime(w);
  EXPECT_NE(first, 0u);
  EXPECT_GE(second, first);
  XEvent e{};
  ASSERT_TRUE(XCheckTypedWindowEvent(d, w, PropertyNotify, &e)) << "the earlier event was taken";
  EXPECT_EQ(e.xproperty.atom, other);
  EXPECT_EQ(XPending(d), 0);
  XDestroyWindow(d, w);
}

TEST_F(BackendTest, WindowManagerStatesAreTakenAsAnswersToWhatTheProgramAsked) {
  // The test plays a window manager that answers late: it iconifies the
  // window, and after the program restored it, it still shows the window
  // iconic for a while, as a busy window manager does.
  PlayedWindowManager played(m_xvfb->name(), {"_NET_WM_STATE", "_NET_ACTIVE_WINDOW"}, false);
  ASSERT_NE(played.dpy, nullptr);
  Display* wm = played.dpy;
  Sync();
  HWND h = MakeWindow(u"Rec", u"late", RECT{100, 100, 300, 200}, RGB(10, 120, 10));
  ASSERT_TRUE(ShowAndWait(h));
  Atom wmState = XInternAtom(wm, "WM_STATE", False);
  auto setState = [&](long state) {
    long value[2] = {state, long(None)};
    XChangeProperty(wm, Xid(h), wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(value), 2);
    XSync(wm, False);
  };

  setState(IconicState);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(h) != 0; })) << "the window manager's minimize is followed";
  ShowWindow(h, SW_RESTORE);
  // The program's own writes on the window arrive meanwhile; the window
  // manager's state of it is still the old one.
  PumpFor(300);
  EXPECT_FALSE(IsIconic(h)) << "the old state was taken for a new minimize";
  setState(NormalState);
  PumpFor(100);
  EXPECT_FALSE(IsIconic(h));
  // Once the window manager has answered, its minimize counts again.
  setState(IconicState);
  EXPECT_TRUE(PumpUntil([&] { return IsIconic(h) != 0; }));

  // The program minimizes; the window manager iconifies the window and is
  // asked to restore it (a taskbar click) before the program has read the
  // iconic state: the window comes back instead of being hidden as a window
  // the window manager would not iconify.
  setState(NormalState);
  ASSERT_TRUE(PumpUntil([&] { return !IsIconic(h); }));
  ShowWindow(h, SW_MINIMIZE);
  Sync();
  setState(IconicState);
  setState(NormalState);
  PumpFor(1200);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_TRUE(QueryWindow(Xid(h)).viewable);

  // The other way round: the program restores, and the window manager
  // restores the window and minimizes it again before the program has read
  // its answer. The minimize is the window manager's own, not its old state.
  setState(IconicState);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(h) != 0; }));
  ShowWindow(h, SW_RESTORE);
  Sync();
  setState(NormalState);
  setState(IconicState);
  EXPECT_TRUE(PumpUntil([&] { return IsIconic(h) != 0; }, 1500));
}

TEST_F(BackendTest, StatesTheWindowManagerDroppedBeforeShowingAWindowAreAskedForAgain) {
  // The test plays a window manager that takes map requests; a late
  // handling of the window's earlier withdrawal drops _NET_WM_STATE before
  // the window shows again.
  PlayedWindowManager played(m_xvfb->name(), {"_NET_WM_STATE"}, true);
  ASSERT_NE(played.dpy, nullptr);
  Display* wm = played.dpy;
  const Atom netWmState = played.Intern("_NET_WM_STATE");
  const std::set<Atom> wanted{played.Intern("_NET_WM_STATE_SKIP_TASKBAR"), played.Intern("_NET_WM_STATE_SKIP_PAGER")};
  Sync();
  HWND tool = MakeWindow(u"TTool", u"tool", RECT{100, 100, 300, 200}, RGB(10, 120, 10), WS_EX_TOOLWINDOW);
  ShowWindow(tool, SW_SHOW);
  bool mapped = false;
  std::set<Atom> asked;
  ASSERT_TRUE(PumpUntil([&] {
    while (XPending(wm) > 0) {
      XEvent e;
      XNextEvent(wm, &e);
      if (e.type == MapRequest && e.xmaprequest.window == Xid(tool)) {
        XChangeProperty(wm, Xid(tool), netWmState, XA_ATOM, 32, PropModeReplace, nullptr, 0);
        XMapWindow(wm, Xid(tool));
        XSync(wm, False);
        mapped = true;
      }
      if (e.type == ClientMessage && e.xclient.message_type == netWmState && mapped && e.xclient.data.l[0] == 1) {
        asked.insert(Atom(e.xclient.data.l[1]));
        if (e.xclient.data.l[2]) asked.insert(Atom(e.xclient.data.l[2]));
      }
    }
    return asked == wanted;
  })) << (mapped ? "the dropped states were not asked for" : "no map request");
}

TEST_F(BackendTest, AWindowManagerFramingAWindowDoesNotMoveIt) {
  // The test plays a reparenting window manager that makes the frame at the
  // screen's corner and moves it to the window's place only afterwards.
  PlayedWindowManager played(m_xvfb->name(), {}, true);
  ASSERT_NE(played.dpy, nullptr);
  Display* wm = played.dpy;
  HWND h = MakeWindow(u"Rec", u"framed", RECT{300, 200, 500, 300}, RGB(10, 120, 10));
  ShowWindow(h, SW_SHOW);
  ::Window frame = None;
  ASSERT_TRUE(PumpUntil([&] {
    while (XPending(wm) > 0) {
      XEvent e;
      XNextEvent(wm, &e);
      if (e.type != MapRequest || e.xmaprequest.window != Xid(h)) continue;
      frame = XCreateSimpleWindow(wm, played.root, 0, 0, 200, 100, 0, 0, 0);
      XReparentWindow(wm, Xid(h), frame, 1, 1);
      XMoveResizeWindow(wm, Xid(h), 0, 0, 200, 100);
      XMapWindow(wm, Xid(h));
      XMapWindow(wm, frame);
      XSync(wm, False);
    }
    return frame != None;
  }));
  // The program reads the window's real events while the frame is still at
  // the corner.
  s_log.clear();
  PumpFor(300);
  XMoveWindow(wm, frame, 300, 200);
  XEvent placed{};
  placed.xconfigure.type = ConfigureNotify;
  placed.xconfigure.send_event = True;
  placed.xconfigure.event = placed.xconfigure.window = Xid(h);
  placed.xconfigure.x = 300;
  placed.xconfigure.y = 200;
  placed.xconfigure.width = 200;
  placed.xconfigure.height = 100;
  XSendEvent(wm, Xid(h), False, StructureNotifyMask, &placed);
  XSync(wm, False);
  PumpFor(300);
  RECT r{};
  GetWindowRect(h, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top}), (std::vector<LONG>{300, 200}));
  EXPECT_FALSE(Saw(h, WM_MOVE)) << "the frame's making was taken for moves";
}

TEST_F(BackendTest, WorkAreaComesFromTheRootPropertyAndChangesAreAnnounced) {
  HWND h = MakeWindow(u"Rec", u"work", RECT{0, 0, 100, 100}, RGB(1, 2, 3));
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work, (RECT{0, 0, 1920, 1080})) << "without _NET_WORKAREA: the screen";

  // Two desktops; the second is current.
  ASSERT_EQ(
      RunProgram({"xprop", "-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set", "_NET_CURRENT_DESKTOP", "1"}).status,
      0);
  ASSERT_EQ(RunProgram({"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                        "0,0,1920,1050,0,30,1920,1010"})
                .status,
            0);
  ASSERT_TRUE(PumpUntil([&] {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work == RECT{0, 30, 1920, 1040};
  })) << work.left
      << "," << work.top << "," << work.right << "," << work.bottom;
  ASSERT_TRUE(PumpUntil([&] { return Saw(h, WM_SETTINGCHANGE); }));
  EXPECT_EQ(Seen(h, WM_SETTINGCHANGE).back().wp, WPARAM(SPI_SETWORKAREA));

  ASSERT_EQ(RunProgram({"xprop", "-root", "-remove", "_NET_WORKAREA"}).status, 0);
  EXPECT_TRUE(PumpUntil([&] {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work == RECT{0, 0, 1920, 1080};
  }));
}

}  // namespace
}  // namespace e2e
