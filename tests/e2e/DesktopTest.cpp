// The panel on real desktops: no window manager, Openbox and xfwm4, each with
// and without a compositing manager (picom). Every test starts its own X
// server, window manager and compositor, runs the panel with the demo
// application, and does what a user does with a window manager around: move
// and resize the panel from outside, minimize and restore it every way, click
// into it while another program's window covers part of it, open the About
// box. What the user sees is read from the server's own framebuffer (Xvfb
// -fbdir), since screenshots through the server come out black for
// translucent windows.
#include "ProgramFolder.h"
#include "X11Fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace e2e {
namespace {

using namespace win;

enum class Wm { Bare, Openbox, Xfwm4, Mutter };
struct Desktop {
  Wm wm;
  bool compositor;
};

std::string DesktopName(const ::testing::TestParamInfo<Desktop>& info) {
  switch (info.param.wm) {
    case Wm::Bare: return info.param.compositor ? "NoWmWithPicom" : "NoWmWithoutCompositor";
    case Wm::Openbox: return info.param.compositor ? "OpenboxWithPicom" : "OpenboxWithoutCompositor";
    case Wm::Xfwm4: return info.param.compositor ? "Xfwm4WithPicom" : "Xfwm4WithoutCompositor";
    case Wm::Mutter: return "MutterWaylandWithXwayland";
  }
  return "";
}

// A point of the skin left of the plug-in's windows, in panel coordinates.
constexpr POINT kSkinPoint{20, 300};

bool HaveProgram(const char* name) { return RunProgram({"sh", "-c", std::string("command -v ") + name}).status == 0; }

// The server's framebuffer, an XWD file: a header of 32-bit fields (in the
// byte order its first field shows), the window name and the colour map, then
// rows of 32-bit pixels in the order the header gives.
class Framebuffer {
 public:
  static std::optional<Framebuffer> Read(const std::string& dir) {
    std::ifstream in(dir + "/Xvfb_screen0", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    Framebuffer fb;
    fb.m_data = s.str();
    if (fb.m_data.size() < 100) return std::nullopt;
    fb.m_bigEndian = fb.Field(0, true) < 4096;
    std::size_t headerSize = fb.Field(0), colours = fb.Field(19);
    fb.m_width = int(fb.Field(4));
    fb.m_height = int(fb.Field(5));
    fb.m_pixelsBigEndian = fb.Field(7) != 0;
    fb.m_stride = fb.Field(12);
    fb.m_start = headerSize + colours * 12;
    if (fb.Field(11) != 32 || fb.m_data.size() < fb.m_start + fb.m_stride * std::size_t(fb.m_height))
      return std::nullopt;
    return fb;
  }
  int width() const { return m_width; }
  int height() const { return m_height; }
  COLORREF At(int x, int y) const {
    std::uint32_t p = Word(m_start + std::size_t(y) * m_stride + std::size_t(x) * 4, m_pixelsBigEndian);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  std::uint32_t Field(std::size_t index) const { return Field(index, m_bigEndian); }
  std::uint32_t Field(std::size_t index, bool big) const { return Word(index * 4, big); }
  std::uint32_t Word(std::size_t at, bool big) const {
    const auto* b = reinterpret_cast<const unsigned char*>(m_data.data()) + at;
    return big ? (std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3])
               : (std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0]);
  }

  std::string m_data;
  bool m_bigEndian = true, m_pixelsBigEndian = false;
  int m_width = 0, m_height = 0;
  std::size_t m_stride = 0, m_start = 0;
};

std::string Hex(unsigned long xid) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", xid);
  return id;
}

class DesktopTest : public X11Test, public ::testing::WithParamInterface<Desktop> {
 protected:
  std::string FramebufferDir() const override { return m_fbdir; }

  void SetUp() override {
    if (GetParam().wm == Wm::Mutter) {
      StartMutter();
      return;
    }
    char dir[] = "/tmp/vorlane-fb-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_fbdir = dir;
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_dpy = XOpenDisplay(m_xvfb->name().c_str());
    ASSERT_NE(m_dpy, nullptr);
    const Desktop d = GetParam();
    if (d.wm == Wm::Openbox) StartWindowManager("openbox", {"openbox", "--sm-disable"});
    if (d.wm == Wm::Xfwm4)
      StartWindowManager("xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"});
    if (IsSkipped() || HasFatalFailure()) return;
    if (d.compositor) StartCompositor();
  }

  void TearDown() override {
    m_panel.reset();
    m_folder.reset();
    // Our connections go before the servers do.
    if (m_dpy) XCloseDisplay(m_dpy);
    m_dpy = nullptr;
    X11Test::TearDown();
    m_compositor.reset();
    if (GetParam().wm == Wm::Mutter) unsetenv("XAUTHORITY");
    // The window manager runs under dbus-run-session, which ends the bus it
    // started only when its own child ends: the programs under it go first
    // (mutter's Xwayland and the command it runs as well), then it has time
    // to end by itself. Stopped the other way round, the bus daemons and
    // that command stay behind.
    if (m_wm) {
      std::vector<pid_t> under = Descendants(m_wm->pid());
      for (auto it = under.rbegin(); it != under.rend(); ++it) kill(*it, SIGTERM);
      m_wm->Wait(5000);
    }
    m_wm.reset();
    std::error_code ec;
    if (!m_fbdir.empty()) fs::remove_all(m_fbdir, ec);
    if (!m_runtimeDir.empty()) fs::remove_all(m_runtimeDir, ec);
  }

  // The processes under `pid`, parents before their children.
  static std::vector<pid_t> Descendants(pid_t pid) {
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; in >> child;) {
      out.push_back(child);
      for (pid_t below : Descendants(child)) out.push_back(below);
    }
    return out;
  }

  // GNOME's compositor as a Wayland display server without a screen; X
  // programs reach it through its Xwayland, whose display name, the
  // compositor's process and its session bus the command it runs writes down.
  void StartMutter() {
    if (!HaveProgram("mutter") || !HaveProgram("dbus-run-session") || !HaveProgram("Xwayland"))
      GTEST_SKIP() << "mutter, Xwayland or dbus-run-session is not installed";
    char dir[] = "/tmp/vorlane-xdg-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_runtimeDir = dir;
    // Xwayland makes its socket in the standard folder, which must be open to
    // everyone as X servers keep it.
    mkdir("/tmp/.X11-unix", 01777);
    chmod("/tmp/.X11-unix", 01777);
    const std::string note = m_runtimeDir + "/display";
    m_wm = std::make_unique<Background>(
        std::vector<std::string>{"dbus-run-session", "--", "mutter", "--wayland", "--headless", "--virtual-monitor",
                                 "1920x1080", "--", "sh", "-c",
                                 "echo \"$DISPLAY $PPID $XAUTHORITY $DBUS_SESSION_BUS_ADDRESS\" > " + note +
                                     ".new && mv " + note + ".new " + note + " && exec sleep 3600"},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", m_runtimeDir}});
    std::string display, authority;
    ASSERT_TRUE(Eventually(
        [&] {
          std::ifstream in(note);
          return bool(in >> display >> m_mutterPid >> authority >> m_sessionBus);
        },
        30000))
        << "mutter did not start: " << m_wm->Errors();
    // Its Xwayland lets in the clients that hold its cookie.
    setenv("XAUTHORITY", authority.c_str(), 1);
    Connect(display);
    if (HasFatalFailure()) return;
    m_dpy = XOpenDisplay(display.c_str());
    ASSERT_NE(m_dpy, nullptr);
    Atom check = XInternAtom(m_dpy, "_NET_SUPPORTING_WM_CHECK", False);
    ASSERT_TRUE(Eventually([&] { return !ReadAtoms(DefaultRootWindow(m_dpy), check, XA_WINDOW).empty(); }, 15000));
  }

  void StartWindowManager(const char* program, const std::vector<std::string>& argv) {
    if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed";
    m_wm = std::make_unique<Background>(argv);
    Atom check = XInternAtom(m_dpy, "_NET_SUPPORTING_WM_CHECK", False);
    ASSERT_TRUE(Eventually([&] { return !ReadAtoms(DefaultRootWindow(m_dpy), check, XA_WINDOW).empty(); }, 15000))
        << program << " did not start: " << m_wm->Errors();
  }

  void StartCompositor() {
    if (!HaveProgram("picom")) GTEST_SKIP() << "picom is not installed";
    // No configuration file: the shadows and fading of a desktop's own
    // configuration would change the pixels the tests read.
    m_compositor = std::make_unique<Background>(
        std::vector<std::string>{"picom", "--config", "/dev/null", "--backend", "xrender"});
    Atom cm = XInternAtom(m_dpy, "_NET_WM_CM_S0", False);
    ASSERT_TRUE(Eventually([&] { return XGetSelectionOwner(m_dpy, cm) != None; }, 15000))
        << "picom did not start: " << m_compositor->Errors();
  }

  std::vector<long> ReadAtoms(::Window w, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(m_dpy, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
      const long* v = reinterpret_cast<const long*>(data);
      out.assign(v, v + count);
    }
    if (data) XFree(data);
    return out;
  }

  // The panel with the demo application, up with its two windows.
  void StartPanel() {
    m_folder = std::make_unique<ProgramFolder>("SysMon", ProgramFolder::App::Demo);
    m_panel = std::make_unique<Background>(
        std::vector<std::string>{m_folder->program()},
        std::map<std::string, std::string>{{"VORLANE_PLATFORM", "x11"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(PumpUntil(
        [&] {
          return (m_panelXid = FindWindowW(u"TMainForm", u"SysMon").Id()) != 0 && QueryWindow(m_panelXid).viewable;
        },
        20000))
        << m_panel->Errors();
    // Every later check compares with these places, so wait until the panel
    // has put the windows there: they are shown before they are moved.
    ASSERT_TRUE(Eventually(
        [&] {
          m_plugin = PluginWindows();
          return m_plugin.size() == 2 && DemoWindowsPlaced(Geometry(m_plugin));
        },
        10000))
        << Describe(Geometry(m_plugin)) << m_panel->Errors();
  }

  // The panel's other windows that are shown, left first.
  std::vector<unsigned long> PluginWindows() {
    RunResult r = RunProgram({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_panel->pid())});
    std::vector<std::pair<int, unsigned long>> found;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      unsigned long w = std::stoul(line);
      if (w == m_panelXid) continue;
      XWinInfo i = QueryWindow(w);
      if (i.viewable) found.push_back({i.x, w});
    }
    std::sort(found.begin(), found.end());
    std::vector<unsigned long> out;
    for (auto& [x, w] : found) out.push_back(w);
    return out;
  }

  std::vector<XWinInfo> Geometry(const std::vector<unsigned long>& windows) {
    std::vector<XWinInfo> out;
    for (unsigned long w : windows) out.push_back(QueryWindow(w));
    return out;
  }

  static bool SamePlaces(const std::vector<XWinInfo>& a, const std::vector<XWinInfo>& b, int dx = 0, int dy = 0) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!b[i].viewable || b[i].x != a[i].x + dx || b[i].y != a[i].y + dy || b[i].width != a[i].width ||
          b[i].height != a[i].height)
        return false;
    return true;
  }

  static std::string Describe(const std::vector<XWinInfo>& v) {
    std::ostringstream s;
    for (const XWinInfo& i : v)
      s << "(" << i.x << "," << i.y << " " << i.width << "x" << i.height << (i.viewable ? "" : " hidden") << ") ";
    return s.str();
  }

  std::optional<COLORREF> ScreenPixel(int x, int y) {
    std::optional<Framebuffer> fb = Framebuffer::Read(m_fbdir);
    if (!fb || x < 0 || y < 0 || x >= fb->width() || y >= fb->height()) return std::nullopt;
    return fb->At(x, y);
  }

  // The position of a window's top-level ancestor (its frame, under a window
  // manager) among the root's children, bottom first.
  int StackIndex(unsigned long xid) {
    ::Window w = xid, root = None, parent = None;
    ::Window* children = nullptr;
    unsigned count = 0;
    for (;;) {
      if (!XQueryTree(m_dpy, w, &root, &parent, &children, &count)) return -1;
      if (children) XFree(children);
      if (parent == root) break;
      w = parent;
    }
    if (!XQueryTree(m_dpy, root, &root, &parent, &children, &count)) return -1;
    int index = -1;
    for (unsigned i = 0; i < count; ++i)
      if (children[i] == w) index = int(i);
    if (children) XFree(children);
    return index;
  }

  // A window of another program, in one colour, over the left of the panel.
  ::Window CoverLeftOfPanel(unsigned long colour) {
    ::Window w =
        XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), kPanelX - 100, kPanelY + 200, 160, 200, 0, 0, colour);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = kPanelX - 100;
    hints.y = kPanelY + 200;
    hints.width = 160;
    hints.height = 200;
    XSetWMNormalHints(m_dpy, w, &hints);
    XStoreName(m_dpy, w, "another program");
    XMapRaised(m_dpy, w);
    XSync(m_dpy, False);
    return w;
  }

  void ClickAt(int x, int y) {
    // The pointer comes onto the spot as a hand moves it, so that the panel's
    // buttons see it arrive even where it was already.
    if (GetParam().wm == Wm::Mutter) {
      // XTest input would reach the X clients alone: mutter would neither
      // see the click nor focus what was clicked, as it does for a user.
      MutterPointerTo(x + 4, y + 3);
      usleep(100000);
      MutterPointerTo(x, y);
      usleep(300000);
      MutterPointer({"press", "wait", "60", "release"});
      usleep(100000);
      return;
    }
    Xdo({"mousemove", std::to_string(x + 4), std::to_string(y + 3), "sleep", "0.1", "mousemove", std::to_string(x),
         std::to_string(y), "sleep", "0.3", "click", "1", "sleep", "0.1"});
  }

  // mutter's own pointer, moved and clicked through its remote desktop
  // interface as a user's mouse would be.
  void MutterPointer(const std::vector<std::string>& commands) {
    std::vector<std::string> argv{"env", "DBUS_SESSION_BUS_ADDRESS=" + m_sessionBus, "ASAN_OPTIONS=detect_leaks=0",
                                  VORLANE_DESKTOP_POINTER};
    argv.insert(argv.end(), commands.begin(), commands.end());
    RunResult r = RunProgram(argv);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // A move is over once Xwayland has it: a press sent before would go to
  // where the pointer was. mutter loses a move now and then (about one in
  // thirty here, under load): it is made again.
  void MutterPointerTo(int x, int y) {
    int rx = -1, ry = -1;
    auto arrived = [&] {
      ::Window root = None, child = None;
      int wx = 0, wy = 0;
      unsigned mask = 0;
      XQueryPointer(m_dpy, DefaultRootWindow(m_dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
      return rx == x && ry == y;
    };
    bool there = false;
    for (int attempt = 0; attempt < 3 && !there; ++attempt) {
      MutterPointer({"move", std::to_string(x), std::to_string(y)});
      there = Eventually(arrived, 1500);
    }
    EXPECT_TRUE(there) << "mutter's pointer did not come to " << x << "," << y << " but to " << rx << "," << ry;
  }

  // How often the active window or the stacking changed within `ms`. A
  // program and a window manager that answer each other's raises and focus
  // changes keep changing both for as long as they run.
  int DesktopChangesWithin(int ms) {
    Display* d = XOpenDisplay(DisplayString(m_dpy));
    if (!d) return -1;
    ::Window root = DefaultRootWindow(d);
    Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    Atom stacking = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
    XSelectInput(d, root, PropertyChangeMask);
    XSync(d, False);
    int changes = 0;
    Eventually(
        [&] {
          while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == PropertyNotify && (e.xproperty.atom == active || e.xproperty.atom == stacking)) ++changes;
          }
          return false;
        },
        ms);
    XCloseDisplay(d);
    return changes;
  }

  void ExpectNoXErrors() {
    std::string errors = m_panel->Errors();
    EXPECT_EQ(errors.find("X error"), std::string::npos) << errors;
  }

  bool HasWm() const { return GetParam().wm != Wm::Bare; }
  // xfwm4 iconifies no window when there is no task list to bring it back
  // (an xclock neither): the panel is then hidden instead, and only the
  // remote restore brings it back.
  bool WmIconifies() const { return GetParam().wm == Wm::Openbox || GetParam().wm == Wm::Mutter; }

  // A minimized window is unmapped, or (as a Wayland compositor keeps it)
  // mapped and marked iconic.
  bool Hidden(unsigned long xid) {
    if (!QueryWindow(xid).viewable) return true;
    return RunProgram({"xprop", "-id", Hex(xid), "WM_STATE"}).out.find("Iconic") != std::string::npos;
  }

  bool SeesFramebuffer() const { return !m_fbdir.empty(); }

  // The window manager's own process: under dbus-run-session for xfwm4.
  pid_t WindowManagerPid() const {
    if (!m_wm) return -1;
    std::vector<pid_t> candidates{m_wm->pid()};
    for (pid_t p : Descendants(m_wm->pid())) candidates.push_back(p);
    for (pid_t p : candidates) {
      std::ifstream in("/proc/" + std::to_string(p) + "/comm");
      std::string name;
      if (std::getline(in, name) && (name == "openbox" || name == "xfwm4")) return p;
    }
    return -1;
  }

  // Runs `request` while the window manager is busy for a moment, as on a
  // loaded desktop: what the panel asks of it meanwhile waits, and the panel
  // reads the window manager's old state of its windows until then. (mutter
  // is not stopped: its Xwayland would wait for it.)
  void WhileWindowManagerBusy(const std::function<void()>& request) {
    pid_t wm = WindowManagerPid();
    if (wm > 0) kill(wm, SIGSTOP);
    request();
    usleep(500000);
    if (wm > 0) kill(wm, SIGCONT);
  }

  std::string m_fbdir, m_runtimeDir, m_sessionBus;
  pid_t m_mutterPid = -1;
  Display* m_dpy = nullptr;
  std::unique_ptr<Background> m_wm, m_compositor, m_panel;
  std::unique_ptr<ProgramFolder> m_folder;
  unsigned long m_panelXid = 0;
  std::vector<unsigned long> m_plugin;
};

TEST_P(DesktopTest, MappedCentredWithAFixedSizeAndFollowedByItsWindowsWhenMovedFromOutside) {
  StartPanel();
  if (HasFatalFailure()) return;
  XWinInfo panel = QueryWindow(m_panelXid);
  EXPECT_EQ((std::vector<int>{panel.x, panel.y, panel.width, panel.height}),
            (std::vector<int>{kPanelX, kPanelY, kPanelW, kPanelH}));
  // Mapped once, where it belongs, and saying that its size is fixed.
  std::string hints = RunProgram({"xprop", "-id", Hex(m_panelXid), "WM_NORMAL_HINTS"}).out;
  EXPECT_NE(hints.find("location: " + std::to_string(kPanelX) + ", " + std::to_string(kPanelY)), std::string::npos)
      << hints;
  EXPECT_NE(hints.find("minimum size: 1019 by 559"), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: 1019 by 559"), std::string::npos) << hints;
  if (HasWm()) {
    std::string allowed = RunProgram({"xprop", "-id", Hex(m_panelXid), "_NET_WM_ALLOWED_ACTIONS"}).out;
    EXPECT_EQ(allowed.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << allowed;
    EXPECT_EQ(allowed.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << allowed;
  }

  // A move from outside (Alt+drag, the keyboard, a script): the plug-in's
  // windows follow.
  std::vector<XWinInfo> before = Geometry(m_plugin);
  Xdo({"windowmove", Hex(m_panelXid), std::to_string(kPanelX + 40), std::to_string(kPanelY + 30)});
  EXPECT_TRUE(Eventually([&] { return SamePlaces(before, Geometry(m_plugin), 40, 30); }, 5000))
      << Describe(before) << " -> " << Describe(Geometry(m_plugin));
  EXPECT_TRUE(Eventually([&] { return QueryWindow(m_panelXid).x == kPanelX + 40; }, 3000));

  // A size imposed from outside ends at the panel's own size; nothing else moves.
  std::vector<XWinInfo> moved = Geometry(m_plugin);
  Xdo({"windowsize", Hex(m_panelXid), "1300", "800"});
  EXPECT_TRUE(Eventually(
      [&] {
        XWinInfo p = QueryWindow(m_panelXid);
        return p.width == kPanelW && p.height == kPanelH && p.x == kPanelX + 40 && p.y == kPanelY + 30;
      },
      5000))
      << QueryWindow(m_panelXid).width << "x" << QueryWindow(m_panelXid).height;
  // A fence: a move of one pixel that the panel handles after the resize. Its
  // windows end one pixel right of where they were only if the resize moved
  // none of them.
  Xdo({"windowmove", Hex(m_panelXid), std::to_string(kPanelX + 41), std::to_string(kPanelY + 30)});
  EXPECT_TRUE(Eventually([&] { return SamePlaces(moved, Geometry(m_plugin), 1, 0); }, 5000))
      << Describe(moved) << " -> " << Describe(Geometry(m_plugin));
  ExpectNoXErrors();
}

TEST_P(DesktopTest, MinimizedAndRestoredEveryWayWithItsWindows) {
  StartPanel();
  if (HasFatalFailure()) return;
  std::vector<XWinInfo> places = Geometry(m_plugin);
  auto allHidden = [&] {
    if (!Hidden(m_panelXid)) return false;
    for (unsigned long w : m_plugin)
      if (QueryWindow(w).viewable) return false;
    return true;
  };
  auto allBack = [&] { return !Hidden(m_panelXid) && SamePlaces(places, Geometry(m_plugin)); };

  // mutter, without a shell, animates a minimize for a quarter of a second.
  // A window restored before that animation ends keeps the animation
  // pending, and the next minimize of that window then leaves it hidden in
  // mutter for good: not drawn and taking no pointer input, while X shows it
  // mapped, in the normal state and focused. Any X client shows this (a plain
  // Xlib window minimized and restored twice by xdotool alone), so the test
  // lets the animation end before it restores a window mutter minimized.
  auto afterMutterMinimize = [&] {
    if (GetParam().wm == Wm::Mutter) usleep(1000000);
  };
  if (WmIconifies()) {
    // The window manager's minimize, then an activation of the panel (a
    // taskbar click).
    Xdo({"windowminimize", Hex(m_panelXid)});
    EXPECT_TRUE(Eventually(allHidden, 5000)) << Describe(Geometry(m_plugin));
    afterMutterMinimize();
    Xdo({"windowactivate", Hex(m_panelXid)});
    EXPECT_TRUE(Eventually(allBack, 5000)) << Describe(places) << " -> " << Describe(Geometry(m_plugin));
    // The window manager's minimize right away, then the remote restore.
    Xdo({"windowminimize", Hex(m_panelXid)});
    EXPECT_TRUE(Eventually(allHidden, 5000)) << Describe(Geometry(m_plugin));
    afterMutterMinimize();
    WhileWindowManagerBusy([&] { EXPECT_EQ(RunProgram({VORLANECTL, "restore", "SysMon"}).status, 0); });
    EXPECT_TRUE(Eventually(allBack, 5000)) << Describe(places) << " -> " << Describe(Geometry(m_plugin));
  }
  // The plug-in's windows stay off the taskbar and the pager.
  auto expectOffTaskbar = [&] {
    for (unsigned long w : m_plugin) {
      std::string state = RunProgram({"xprop", "-id", Hex(w), "_NET_WM_STATE"}).out;
      EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
      EXPECT_NE(state.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << state;
    }
  };
  expectOffTaskbar();
  // The panel's own minimize, then an activation by the window manager and
  // the remote restore.
  ClickAt(kPanelX + kMinimize.x, kPanelY + kMinimize.y);
  EXPECT_TRUE(Eventually(allHidden, 5000)) << Describe(Geometry(m_plugin));
  if (WmIconifies()) {
    afterMutterMinimize();
    Xdo({"windowactivate", Hex(m_panelXid)});
    EXPECT_TRUE(Eventually(allBack, 5000)) << Describe(places) << " -> " << Describe(Geometry(m_plugin));
    ClickAt(kPanelX + kMinimize.x, kPanelY + kMinimize.y);
    EXPECT_TRUE(Eventually(allHidden, 5000)) << Describe(Geometry(m_plugin));
  }
  WhileWindowManagerBusy([&] { EXPECT_EQ(RunProgram({VORLANECTL, "restore", "SysMon"}).status, 0); });
  EXPECT_TRUE(Eventually(allBack, 5000)) << Describe(places) << " -> " << Describe(Geometry(m_plugin));

  // ... after all that too.
  expectOffTaskbar();
  ExpectNoXErrors();
}

TEST_P(DesktopTest, AClickRaisesTheWholePanelAndTheAboutBoxComesAboveItUnderATranslucentMask) {
  StartPanel();
  if (HasFatalFailure()) return;
  const int sx = kPanelX + kSkinPoint.x, sy = kPanelY + kSkinPoint.y;
  std::optional<COLORREF> skin;
  if (SeesFramebuffer()) {
    // The skin is on the screen once the point is no longer the black root
    // and a compositing manager has finished putting it there: the same
    // colour a while later.
    std::optional<COLORREF> earlier;
    ASSERT_TRUE(Eventually(
        [&] {
          earlier = skin;
          skin = ScreenPixel(sx, sy);
          if (skin == earlier && skin && *skin != RGB(0, 0, 0)) return true;
          usleep(200000);
          return false;
        },
        8000))
        << "the framebuffer in " << m_fbdir;
  }

  // Another program's window comes over the left of the panel.
  ::Window other = CoverLeftOfPanel(0x00FF00);
  if (HasWm()) Xdo({"windowactivate", Hex(other)});
  Xdo({"windowraise", Hex(other)});
  EXPECT_TRUE(Eventually([&] { return StackIndex(other) > StackIndex(m_panelXid); }, 5000));
  if (SeesFramebuffer()) {
    ASSERT_TRUE(Eventually([&] { return ScreenPixel(sx, sy) == RGB(0, 255, 0); }, 5000))
        << std::hex << ScreenPixel(sx, sy).value_or(0);
  }

  // A click into one of the plug-in's windows brings the whole panel up.
  XWinInfo right = QueryWindow(m_plugin.back());
  ClickAt(right.x + right.width / 2, right.y + 8);
  EXPECT_TRUE(Eventually([&] { return StackIndex(m_panelXid) > StackIndex(other); }, 5000))
      << "panel " << StackIndex(m_panelXid) << ", other " << StackIndex(other);
  if (SeesFramebuffer()) {
    EXPECT_TRUE(Eventually([&] { return ScreenPixel(sx, sy) == skin; }, 5000))
        << "still covered: " << std::hex << ScreenPixel(sx, sy).value_or(0) << ", skin " << *skin;
  }
  // ... and then the desktop comes to rest: the raise is not answered by a
  // focus change that raises again.
  EXPECT_LE(DesktopChangesWithin(1000), 2);

  // The About box: above the plug-in's windows, under it a translucent mask
  // over the panel.
  std::set<unsigned long> known(m_plugin.begin(), m_plugin.end());
  known.insert(m_panelXid);
  ClickAt(right.x + right.width - 76, right.y + right.height - 39);
  unsigned long mask = 0, box = 0;
  ASSERT_TRUE(Eventually(
      [&] {
        mask = box = 0;
        for (unsigned long w : PluginWindows()) {
          if (known.count(w)) continue;
          XWinInfo i = QueryWindow(w);
          if (i.x == kPanelX && i.y == kPanelY && i.width == kPanelW && i.height == kPanelH)
            mask = w;
          else
            box = w;
        }
        return mask && box;
      },
      10000))
      << "a mask over the panel and a box";
  std::string type = RunProgram({"xprop", "-id", Hex(box), "_NET_WM_WINDOW_TYPE"}).out;
  EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << type;
  EXPECT_TRUE(Eventually(
      [&] {
        int b = StackIndex(box), m = StackIndex(mask);
        for (unsigned long w : m_plugin)
          if (StackIndex(w) > b) return false;
        return m > StackIndex(m_panelXid) && b > m;
      },
      5000))
      << "box " << StackIndex(box) << ", mask " << StackIndex(mask) << ", panel " << StackIndex(m_panelXid)
      << ", plug-in windows " << StackIndex(m_plugin[0]) << " " << StackIndex(m_plugin[1]);
  // What the user sees of the panel beneath the mask: the skin, dimmed.
  if (SeesFramebuffer()) {
    EXPECT_TRUE(Eventually(
        [&] {
          std::optional<COLORREF> now = ScreenPixel(sx, sy);
          return now && *now != *skin && *now != RGB(0, 0, 0);
        },
        5000))
        << "skin " << std::hex << *skin << ", under the mask " << ScreenPixel(sx, sy).value_or(0);
  }
  XDestroyWindow(m_dpy, other);
  XSync(m_dpy, False);
  ExpectNoXErrors();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest,
                         ::testing::Values(Desktop{Wm::Bare, false}, Desktop{Wm::Bare, true},
                                           Desktop{Wm::Openbox, false}, Desktop{Wm::Openbox, true},
                                           Desktop{Wm::Xfwm4, false}, Desktop{Wm::Xfwm4, true},
                                           Desktop{Wm::Mutter, true}),
                         DesktopName);

}  // namespace
}  // namespace e2e
