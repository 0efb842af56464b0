// The whole panel on the headless backend, hosting the recording plug-in from
// a program folder of the test's own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Apploader.h"
#include "app/Main.h"
#include "app/Matrix.h"
#include "gui/widgets/GsButton.h"
#include "gui/widgets/GsImage.h"
#include "platform/base/Debug.h"
#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "platform/gdi/Gdi.h"
#include "platform/vcl/Forms.h"
#include "platform/winsys/Backend.h"
#include "platform/winsys/Headless.h"
#include "plugins/Recorder.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

// Forwards each message to the default handler, so the plug-in's windows do nothing of their own:
// where they stand and whether they show comes from the panel or from the test.
LRESULT PlainWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// What a test may vary before the panel starts. One entry in windows gives a single-window
// application. An empty workArea leaves the panel centred on the whole screen, as the start test's
// numbers show.
struct Options {
  std::string displayName = "Recorded";
  std::vector<SIZE> windows = {{400, 350}, {300, 350}};
  std::int32_t layoutMode = 0;
  SIZE screen{1920, 1080};
  RECT workArea{};
};

// Each test calls StartPanel itself instead of using SetUp, so that it can pass Options.
// Afterwards it acts from three sides: headless input and window messages as the user or window
// manager, HostCallback as the plug-in, and m_recorder to read what the plug-in was told.
class PanelTest : public ::testing::Test {
 protected:
  // The order matters: the folder and program path must exist before the panel looks for them, the
  // headless screen before windows are created, and the plug-in's script before the start exchange
  // asks for the layout and the window list.
  void StartPanel(const Options& options = {}) {
    static int run = 0;
    m_appId = 0x700 + ++run;  // one application id per test, as the controller lives for the process
    m_dir = fs::path(testing::TempDir()) / ("panel_" + std::to_string(::getpid()) + "_" + std::to_string(run));
    // A run of an earlier process with the same id that did not get to clean
    // up (killed, or crashed) may have left the folder behind.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "Rec");
    // The outer file names the application's subfolder and DLL, the inner one its display name.
    // Both must carry the same fresh id.
    Write(m_dir / "AppSetup.ini", "[Setup]\nName=Rec\nAppID=" + std::to_string(m_appId) + "\nMainDll=Recorder.dll\n");
    Write(m_dir / "Rec/AppSetup.ini",
          "[Setup]\nName=Rec\nAppID=" + std::to_string(m_appId) + "\nDisplayName=" + options.displayName + "\n");
    fs::copy_file(fs::path(VORLANE_TEST_PLUGINS) / "Recorder.dll", m_dir / "Rec/Recorder.dll");
    // The pictures are linked, not copied, so a test can remove the link from its own folder and
    // leave the staged pictures alone.
    fs::create_directory_symlink(fs::path(VORLANE_STAGE) / "image", m_dir / "image");
    fs::create_symlink(fs::path(VORLANE_STAGE) / "Pixolo.dll", m_dir / "Pixolo.dll");
    SetProgramPathForTesting(FromUtf8((m_dir / "vorlane").string()));

    headless::Config config;
    config.screen = options.screen;
    config.workArea = options.workArea;
    headless::Reset(config);
    // Answers each box at once, so that none waits for a user, and keeps it as "caption: text" for
    // the test to check.
    SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view caption, UINT) {
      m_boxes.push_back(ToUtf8(caption) + ": " + ToUtf8(text));
      return IDOK;
    });
    SetDebugOutputHook([this](std::string_view line) { m_debug.emplace_back(line); });

    // The panel loads the same file; opening it first lets the test script it.
    m_plugin = dlopen((m_dir / "Rec/Recorder.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_plugin, nullptr);
    // This state lives inside the library. Opening the same file twice in a process yields one
    // loaded copy, so the panel's plug-in reads this script and writes this log.
    m_recorder = reinterpret_cast<RecorderStateProc>(dlsym(m_plugin, "RecorderState"))();
    m_recorder->script.layoutMode = options.layoutMode;
    WNDCLASSW cls;
    cls.lpfnWndProc = PlainWindowProc;
    cls.className = u"RecordedWindow";
    RegisterClassW(cls);
    for (SIZE s : options.windows) {
      // Created hidden, at the origin and without an owner, so a visible window at its expected
      // place proves that the panel put it there.
      HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, u"RecordedWindow", u"", WS_POPUP, 0, 0, s.cx, s.cy, 0);
      m_recorder->script.windows.push_back(AppWindowItem{0, w.Id(), s.cx, s.cy, 0});
    }
    // The leading :: is needed: the plain name would find this method, which returns nothing, and
    // not the panel's own function.
    m_panel = ::StartPanel();
    ASSERT_NE(m_panel, nullptr);
    // Read before the pump, so it holds the focus that the start itself set, whatever queued
    // messages do later.
    m_focusAfterStart = GetFocus();
    headless::Pump();
  }

  // The panel goes first, while the hooks still collect its last output. The hooks capture this
  // fixture and must be gone before it is destroyed. The null and empty checks cover a start that
  // stopped early. remove_all deletes the links without following them, and with an error code it
  // reports failure without throwing.
  void TearDown() override {
    if (m_panel) m_panel->Free();
    vcl::Application->OnMessage = {};
    vcl::Application->OnIdle = {};
    SetMessageBoxHook({});
    SetDebugOutputHook({});
    SetProgramPathForTesting(u"");
    std::error_code ec;
    if (!m_dir.empty()) fs::remove_all(m_dir, ec);
  }

  // The temporary stream closes at the end of the statement, so the file is complete on return.
  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  RECT Rect(HWND w) const {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
  RECT PanelRect() const { return Rect(m_panel->Handle()); }
  // Looks in the script, the list StartPanel filled, and not in m_recorder->windows, whose sizes a
  // test may change. at() throws if the options gave fewer windows.
  HWND AppWindow(int i) const { return HWND(m_recorder->script.windows.at(i).Window); }

  std::vector<std::uint32_t> Codes() const {
    std::vector<std::uint32_t> codes;
    for (const auto& c : m_recorder->log) codes.push_back(c.code);
    return codes;
  }
  int Count(std::uint32_t code) const {
    const std::vector<std::uint32_t> codes = Codes();
    return int(std::count(codes.begin(), codes.end(), code));
  }

  // Takes screen coordinates. The pointer reaches the start before the press, so the press hits
  // what lies there, and then covers the distance in a single move. What is dragged should shift
  // by to minus from.
  void Drag(POINT from, POINT to, int button = VK_LBUTTON) {
    headless::MovePointer(from.x, from.y);
    headless::PressButton(button);
    headless::MovePointer(to.x, to.y);
    headless::ReleaseButton(button);
  }

  fs::path m_dir;
  std::uint32_t m_appId = 0;
  void* m_plugin = nullptr;
  RecorderStateData* m_recorder = nullptr;
  TMainForm* m_panel = nullptr;
  HWND m_focusAfterStart = 0;
  std::vector<std::string> m_boxes;
  std::vector<std::string> m_debug;
};

// Compares the whole log, so a missing, extra or reordered command fails, including one caused by
// messages pumped after the start.
TEST_F(PanelTest, StartRunsTheLoadAndStartExchangesThenPlacesTheWindows) {
  StartPanel();
  const std::vector<std::uint32_t> expected = {APCMD_INIT_WORD,        APCMD_GET_LAYOUT,   APCMD_INIT_BLOCK_A,
                                               APCMD_INIT_LIST,        APCMD_INIT_BLOCK_B, APCMD_GET_IDLE_PROC,
                                               APCMD_GET_MESSAGE_HOOK, APCMD_REGISTER_HOST};
  EXPECT_EQ(Codes(), expected);
  EXPECT_EQ(GetClassName(m_panel->Handle()), u"TMainForm");
  EXPECT_EQ(GetWindowTextW(m_panel->Handle()), u"Rec");
  EXPECT_TRUE(IsWindowVisible(m_panel->Handle()));

  // Centred on the 1920 x 1080 work area.
  const RECT p = PanelRect();
  // (1920 - 1019) / 2 is 450 and (1080 - 559) / 2 is 260, both rounded down.
  EXPECT_EQ(p, (RECT{450, 260, 450 + 1019, 260 + 559}));
  // Two windows side by side, centred below the title band.
  const int x = p.left + (1019 - 700) / 2 - 2, y = p.top + (559 - 26 - 350) / 2 + 28;
  // With the panel at 450, 260 this gives x = 450 + 159 - 2 = 607 and y = 260 + 91 + 28 = 379. The
  // second window begins at 1007, exactly where the first ends.
  EXPECT_EQ(Rect(AppWindow(0)), (RECT{x, y, x + 400, y + 350}));
  EXPECT_EQ(Rect(AppWindow(1)), (RECT{x + 400, y, x + 700, y + 350}));
  EXPECT_TRUE(IsWindowVisible(AppWindow(0)) && IsWindowVisible(AppWindow(1)));
  ASSERT_NE(m_panel->TitleLabel(), nullptr);
  EXPECT_EQ(m_panel->TitleLabel()->Caption(), u"Recorded");
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

TEST_F(PanelTest, OneWindowIsPlacedAloneAndFocused) {
  Options o;
  o.windows = {{500, 300}};
  StartPanel(o);
  const RECT p = PanelRect();
  EXPECT_EQ(Rect(AppWindow(0)).left, p.left + (1019 - 500) / 2 - 2);
  EXPECT_EQ(m_focusAfterStart, AppWindow(0));
  const RECT w0 = Rect(AppWindow(0));
  // The grab point is 45 below the panel's top, on the background above the application window,
  // whose top is 144 below it.
  Drag({p.left + 500, p.top + 45}, {p.left + 510, p.top + 50});
  EXPECT_EQ(Rect(AppWindow(0)).left, w0.left + 10);
}

TEST_F(PanelTest, PlacementFollowsThePanel) {
  StartPanel();
  m_panel->SetBounds(100, 50, 1019, 559);
  Matrix::Instance()->RepositionApp();
  // 100 + (1019 - 700) / 2 - 2 = 257, and 50 + (559 - 26 - 350) / 2 + 28 = 169. The second window
  // adds the first one's width: 257 + 400 = 657.
  EXPECT_EQ(Rect(AppWindow(0)).left, 257);
  EXPECT_EQ(Rect(AppWindow(0)).top, 169);
  EXPECT_EQ(Rect(AppWindow(1)).left, 657);
  EXPECT_EQ(Rect(AppWindow(1)).top, 169);
}

// Window sizes in the list are the plug-in's word: absurd ones place the
// windows far away, never at wrapped coordinates.
TEST_F(PanelTest, AbsurdWindowSizesAreClampedNotWrapped) {
  StartPanel();
  m_panel->SetBounds(100, 50, 1019, 559);
  static constexpr std::int64_t kLimit = std::int64_t(1) << 30;
  auto clamp = [](std::int64_t v) { return int(std::clamp(v, -kLimit, kLimit)); };
  struct Case {
    int w0, h0, w1;
  } cases[] = {{400, 350, 300},
               {INT_MAX, 350, 300},
               {INT_MIN, 350, 300},
               {INT_MAX, INT_MAX, INT_MAX},
               {INT_MIN, INT_MIN, INT_MIN},
               {INT_MAX, INT_MIN, INT_MIN},
               {INT_MIN, INT_MAX, INT_MAX},
               {-400, -350, 1000}};
  for (const Case& c : cases) {
    // Changes the list the panel reads at each placement, not the script. The second height is not
    // varied, because both tops follow from the first window's height.
    m_recorder->windows.at(0).Width = c.w0;
    m_recorder->windows.at(0).Height = c.h0;
    m_recorder->windows.at(1).Width = c.w1;
    Matrix::Instance()->RepositionApp();
    // The placement rule in wide arithmetic, then kept within the limit.
    const std::int64_t x = clamp(100 + (1019 - (std::int64_t(c.w0) + c.w1)) / 2 - 2);
    const std::int64_t y = clamp(50 + (559 - 26 - std::int64_t(c.h0)) / 2 + 28);
    SCOPED_TRACE(::testing::Message() << c.w0 << " " << c.h0 << " " << c.w1);
    EXPECT_EQ(Rect(AppWindow(0)).left, x);
    EXPECT_EQ(Rect(AppWindow(0)).top, y);
    // Starts from the clamped x, not the raw one. For widths INT_MIN and 300 the raw x is
    // 1073742281, cut to 1073741824; adding INT_MIN then gives -1073741824, just on the limit. For
    // INT_MAX and 300, x is -1073741366 and stays, but the second left, 1073742281, is cut.
    EXPECT_EQ(Rect(AppWindow(1)).left, clamp(x + c.w0));
    EXPECT_EQ(Rect(AppWindow(1)).top, y);
  }
  // A restore places them by the same rule.
  const RECT w0 = Rect(AppWindow(0)), w1 = Rect(AppWindow(1));
  // Moved away first, so that matching rectangles prove the restore placed them. SWP_NOSIZE keeps
  // the sizes, which the comparison covers too.
  SetWindowPos(AppWindow(0), 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(AppWindow(1), 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageW(m_panel->Handle(), WM_USER + 3, 0x55, 0);
  EXPECT_EQ(Rect(AppWindow(0)), w0);
  EXPECT_EQ(Rect(AppWindow(1)), w1);
}

// In this mode the start leaves the second window hidden. The display change shows it against the
// first window's right edge. SendMessageW returns after handling, so no pump is needed.
TEST_F(PanelTest, SecondWindowInLayoutModeOneWaitsForADisplayChange) {
  Options o;
  o.layoutMode = 1;
  StartPanel(o);
  EXPECT_FALSE(IsWindowVisible(AppWindow(1)));
  SendMessageW(m_panel->Handle(), WM_DISPLAYCHANGE, 32, 0);
  EXPECT_TRUE(IsWindowVisible(AppWindow(1)));
  EXPECT_EQ(Rect(AppWindow(1)).left, Rect(AppWindow(0)).right);
}

TEST_F(PanelTest, CentringOnASmallWorkAreaKeepsTheTopOnScreen) {
  Options o;
  o.screen = {1000, 500};
  StartPanel(o);
  // (1000 - 1019) / 2 truncates to -9, and the left edge may stay off screen. The top would be
  // (500 - 559) / 2 = -29 but is held at 3, which keeps the title band reachable.
  EXPECT_EQ(PanelRect().left, -9);
  EXPECT_EQ(PanelRect().top, 3);
}

// Both ways of resizing must take the new position and drop the new size. The form's own Width and
// Height are checked as well, since they could differ from the window's rectangle.
TEST_F(PanelTest, SizeIsFixedAgainstEveryResize) {
  StartPanel();
  m_panel->SetBounds(10, 20, 300, 200);
  EXPECT_EQ(PanelRect(), (RECT{10, 20, 10 + 1019, 20 + 559}));
  SetWindowPos(m_panel->Handle(), 0, 30, 40, 640, 480, SWP_NOZORDER);
  EXPECT_EQ(PanelRect(), (RECT{30, 40, 30 + 1019, 40 + 559}));
  EXPECT_EQ(m_panel->Width(), 1019);
  EXPECT_EQ(m_panel->Height(), 559);
}

TEST_F(PanelTest, DraggingTheBackgroundMovesThePanelAndTheWindowsTogether) {
  StartPanel();
  const RECT p0 = PanelRect(), w0 = Rect(AppWindow(0)), w1 = Rect(AppWindow(1));
  const POINT grab{p0.left + 500, p0.top + 45};
  Drag(grab, {grab.x + 30, grab.y + 20});
  EXPECT_EQ(PanelRect().left, p0.left + 30);
  EXPECT_EQ(PanelRect().top, p0.top + 20);
  EXPECT_EQ(Rect(AppWindow(0)).left, w0.left + 30);
  EXPECT_EQ(Rect(AppWindow(1)).top, w1.top + 20);

  // Released: moving with the button held but no new press does nothing.
  const RECT p1 = PanelRect();
  // The pointer still rests on the panel's background after the drag, so only the choice of button
  // can keep the panel from moving.
  headless::PressButton(VK_RBUTTON);
  headless::MovePointer(grab.x + 80, grab.y + 60);
  headless::ReleaseButton(VK_RBUTTON);
  EXPECT_EQ(PanelRect(), p1) << "the right button drags nothing";

  // A drag that starts on a caption button leaves the panel where it is.
  const POINT onMinimize{p1.left + 955 + 5, p1.top + 5 + 5};
  Drag(onMinimize, {onMinimize.x - 200, onMinimize.y + 100});
  EXPECT_EQ(PanelRect(), p1);
}

// Only 0x55 in the low byte asks for a restore: 0x155 & 0xFF is 0x55 and counts, 0x54 does not.
TEST_F(PanelTest, ExternalRestoreCountsOnlyTheLowByte) {
  StartPanel();
  const int before = Count(APCMD_RESTORED);
  SendMessageW(m_panel->Handle(), WM_USER + 3, 0x54, 0);
  EXPECT_EQ(Count(APCMD_RESTORED), before);
  SendMessageW(m_panel->Handle(), WM_USER + 3, 0x155, 0);
  EXPECT_EQ(Count(APCMD_RESTORED), before + 1);
  EXPECT_EQ(Count(APCMD_GET_IDLE_PROC), 1) << "a started application is not started again";
}

TEST_F(PanelTest, MinimizeButtonNotifiesThePlugin) {
  StartPanel();
  const RECT p = PanelRect();
  headless::Click(p.left + 955 + 8, p.top + 5 + 8);
  EXPECT_EQ(Count(APCMD_MINIMIZED), 1);
}

// Posts the commands and pumps, so they travel through the message queue. The test hides the
// windows itself, so their being visible at the old places afterwards is the restore's work.
TEST_F(PanelTest, TheWindowManagersMinimizeAndRestoreDoWhatThePanelsOwnDo) {
  StartPanel();
  const RECT w0 = Rect(AppWindow(0)), w1 = Rect(AppWindow(1));
  // A taskbar click or shortcut reaches the panel as a system command.
  PostMessageW(m_panel->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  headless::Pump();
  EXPECT_TRUE(IsIconic(m_panel->Handle()));
  EXPECT_EQ(Count(APCMD_MINIMIZED), 1);
  // The recording plug-in's windows have no owner: hiding them is the
  // plug-in's answer to the command, as on the minimize button.
  ShowWindow(AppWindow(0), SW_HIDE);
  ShowWindow(AppWindow(1), SW_HIDE);
  PostMessageW(m_panel->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  headless::Pump();
  EXPECT_EQ(Count(APCMD_MINIMIZED), 1) << "a minimized panel is not minimized again";

  const int restoredBefore = Count(APCMD_RESTORED);
  PostMessageW(m_panel->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  headless::Pump();
  EXPECT_FALSE(IsIconic(m_panel->Handle()));
  EXPECT_EQ(Count(APCMD_RESTORED), restoredBefore + 1);
  EXPECT_TRUE(IsWindowVisible(AppWindow(0)));
  EXPECT_TRUE(IsWindowVisible(AppWindow(1)));
  EXPECT_EQ(Rect(AppWindow(0)), w0);
  EXPECT_EQ(Rect(AppWindow(1)), w1);
}

TEST_F(PanelTest, TheWindowsFollowAMoveMadeFromOutside) {
  StartPanel();
  const RECT p0 = PanelRect(), w0 = Rect(AppWindow(0)), w1 = Rect(AppWindow(1));
  // The window manager moved the panel (Alt+drag, the keyboard, a script).
  input::WindowMovedByPlatform(m_panel->Handle(), POINT{p0.left - 70, p0.top + 25});
  headless::Pump();
  EXPECT_EQ(PanelRect().left, p0.left - 70);
  EXPECT_EQ(Rect(AppWindow(0)).left, w0.left - 70);
  EXPECT_EQ(Rect(AppWindow(0)).top, w0.top + 25);
  EXPECT_EQ(Rect(AppWindow(1)).left, w1.left - 70);
  EXPECT_EQ(Rect(AppWindow(1)).top, w1.top + 25);

  // The panel's own drag moves them once, not twice.
  const RECT p1 = PanelRect(), v0 = Rect(AppWindow(0));
  const POINT grab{p1.left + 500, p1.top + 45};
  // If the drag and the code that follows outside moves both acted, the windows would shift by 60
  // and 40 instead of 30 and 20.
  Drag(grab, {grab.x + 30, grab.y + 20});
  EXPECT_EQ(Rect(AppWindow(0)).left, v0.left + 30);
  EXPECT_EQ(Rect(AppWindow(0)).top, v0.top + 20);
}

TEST_F(PanelTest, CloseButtonStopsThePluginTwiceAndTheCloseMessageOnce) {
  StartPanel();
  const RECT p = PanelRect();
  headless::Click(p.left + 990 + 8, p.top + 8 + 8);
  // Must be an ASSERT: the next line takes the last log entry, which needs a log that is not
  // empty.
  ASSERT_EQ(Count(APCMD_STOP), 2);
  const RecordedCommand& stop = m_recorder->log.back();
  std::uint32_t id = 0;
  // The command's data begins with the application id. It is kept as raw bytes, so it is copied
  // out, not read through a cast pointer.
  std::memcpy(&id, stop.bytes.data(), 4);
  EXPECT_EQ(id, m_appId);
}

TEST_F(PanelTest, CloseMessageStopsThePluginOnce) {
  StartPanel();
  SendMessageW(m_panel->Handle(), WM_USER + 1, 0, 0);
  EXPECT_EQ(Count(APCMD_STOP), 1);
}

// Status 1 sets the text and shows the information line, 0 hides the line, and 2 changes no text
// though it is still logged.
TEST_F(PanelTest, StatusMessagesDriveTheStatusAndInformationLines) {
  Options o;
  o.displayName = "Pilvo!";
  StartPanel(o);
  StatusData status{};
  status.Status = 1;
  std::u16string text = u"Ready";
  // copy() writes no terminator; the zeroed structure supplies it.
  text.copy(status.Text, text.size());
  EXPECT_EQ(HostCallback(APMSG_STATUS, &status), 1);
  ASSERT_NE(m_panel->StatusLabel(), nullptr);
  EXPECT_EQ(m_panel->StatusLabel()->Caption(), u"Ready");
  EXPECT_EQ(m_panel->StatusLabel()->Left(), 150);
  EXPECT_EQ(m_panel->StatusLabel()->Top(), 10);
  EXPECT_TRUE(m_panel->InfoLine()->Visible());

  status.Status = 0;
  EXPECT_EQ(HostCallback(APMSG_STATUS, &status), 1);
  EXPECT_FALSE(m_panel->InfoLine()->Visible());

  status.Status = 2;
  text = u"Ignored";
  text.copy(status.Text, text.size());
  HostCallback(APMSG_STATUS, &status);
  EXPECT_EQ(m_panel->StatusLabel()->Caption(), u"Ready");
  // Compares all debug output since the start, so any additional line fails the test too.
  EXPECT_EQ(m_debug,
            (std::vector<std::string>{"Matrix Receive Data: 1", "Matrix Receive Data: 0", "Matrix Receive Data: 2"}));
}

TEST_F(PanelTest, PanelSizeAndUnknownMessages) {
  StartPanel();
  // Reserved starts at 7, so the zero found later must have been written by the host.
  PanelSize size{{7, 7}, 0, 0};
  EXPECT_EQ(HostCallback(APMSG_GET_PANEL_SIZE, &size), 1);
  EXPECT_EQ(size.Reserved[0], 0);
  EXPECT_EQ(size.Width, 1019);
  EXPECT_EQ(size.Height, 559);
  EXPECT_EQ(HostCallback(0x10099, nullptr), 1);
}

// A refused size still returns 1; only the zero Bitmap tells. Width and area are both probed:
// 20000 x 10 is refused though small in area, and 16384 x 2049 is one row more than the accepted
// 16384 x 2048. An answered bitmap is the caller's to delete.
TEST_F(PanelTest, BackgroundRequests) {
  StartPanel();
  struct Case {
    int w, h;
    bool answered;
  } cases[] = {{800, 200, true},     {801, 200, true},      {1200, 700, true},        {0, 10, false},
               {10, -1, false},      {20000, 10, false},    {16384, 16, true},        {16384, 2048, true},
               {16384, 2049, false}, {16384, 16384, false}, {INT_MAX, INT_MAX, false}};
  for (const Case& c : cases) {
    BackgroundRequest request{c.w, c.h, 0};
    EXPECT_EQ(HostCallback(APMSG_GET_BACKGROUND, &request), 1);
    EXPECT_EQ(request.Bitmap != 0, c.answered) << c.w << " x " << c.h;
    if (!request.Bitmap) continue;
    BITMAP info{};
    ASSERT_TRUE(GetObject(HBITMAP(request.Bitmap), sizeof info, &info));
    EXPECT_EQ(info.bmWidth, c.w);
    EXPECT_EQ(info.bmHeight, c.h);
    EXPECT_EQ(info.bmBitsPixel, 24);
    DeleteObject(HBITMAP(request.Bitmap));
  }

  // The strip lies over narrow backgrounds only: both requests cut the skin
  // at the same spot, so they differ exactly where the strip is.
  auto topLeftPixel = [](int w) {
    BackgroundRequest request{w, 100, 0};
    HostCallback(APMSG_GET_BACKGROUND, &request);
    const BYTE* row = BitmapRow(HBITMAP(request.Bitmap), 1);
    // Three bytes a pixel, so pixel 10 is bytes 30 to 32. They are copied out because row points
    // into the bitmap deleted next.
    std::vector<BYTE> px(row + 3 * 10, row + 3 * 11);
    DeleteObject(HBITMAP(request.Bitmap));
    return px;
  };
  EXPECT_NE(topLeftPixel(800), topLeftPixel(801));

  // Beyond the skin the answer stays black.
  BackgroundRequest big{1200, 700, 0};
  HostCallback(APMSG_GET_BACKGROUND, &big);
  const BYTE* corner = BitmapRow(HBITMAP(big.Bitmap), 0);
  // The OR is zero only if all three colour bytes are zero.
  EXPECT_EQ(corner[0] | corner[1] | corner[2], 0);
  DeleteObject(HBITMAP(big.Bitmap));
}

TEST_F(PanelTest, MaskCoversThePanelAndGoesAway) {
  StartPanel();
  EXPECT_EQ(HostCallback(APMSG_MASK_ON, nullptr), 1);
  HWND mask = FindWindowW(nullptr, u"MaskForm");
  ASSERT_TRUE(mask);
  EXPECT_EQ(Rect(mask), PanelRect());
  EXPECT_TRUE(GetWindowLong(mask, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(HostCallback(APMSG_MASK_OFF, nullptr), 1);
  // Turning the mask off must destroy the window, not just hide it.
  EXPECT_FALSE(IsWindow(mask));
}

// The handler's failure must end in a message box, with the callback still returning 1 and the
// next request answered as usual.
TEST_F(PanelTest, AFailingHandlerIsShownAndThePanelGoesOn) {
  StartPanel();
  fs::remove(m_dir / "image");  // the mask picture cannot be opened now
  EXPECT_EQ(HostCallback(APMSG_MASK_ON, nullptr), 1);
  EXPECT_FALSE(m_boxes.empty());
  PanelSize size{};
  EXPECT_EQ(HostCallback(APMSG_GET_PANEL_SIZE, &size), 1);
  EXPECT_EQ(size.Width, 1019);
}

TEST_F(PanelTest, SnapshotHasTheSkinsShape) {
  StartPanel();
  HBITMAP shot = headless::Snapshot();
  const RECT p = PanelRect();
  auto pixel = [&](int x, int y) {
    const BYTE* row = BitmapRow(shot, y);
    // The snapshot has four bytes a pixel with blue first, so the order is turned round for RGB.
    return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
  };
  const COLORREF desktop = headless::Config{}.desktop;
  EXPECT_EQ(pixel(p.left, p.top), desktop) << "the magenta corner is cut out";
  // A rectangle's right and bottom lie just outside it, hence the - 1 for the last pixel.
  EXPECT_EQ(pixel(p.right - 1, p.bottom - 1), desktop);
  EXPECT_NE(pixel(p.left + 500, p.top + 45), desktop);
  EXPECT_NE(pixel(p.left + 500, p.top + 45), RGB(0xFF, 0x00, 0xFF));
  DeleteObject(shot);
}

// A running panel is recognised by its caption, so renaming the window is enough to stop it from
// blocking, though the panel itself is still there.
TEST_F(PanelTest, ASecondPanelForTheSameApplicationIsRefused) {
  StartPanel();
  EXPECT_TRUE(PanelAlreadyRuns());
  SetWindowTextW(m_panel->Handle(), u"Renamed");
  EXPECT_FALSE(PanelAlreadyRuns()) << "a panel whose caption changed no longer blocks";
}

}  // namespace
