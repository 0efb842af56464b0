// The demo application as the staged program folder runs it, on the headless
// backend: its windows, its status line and the About box under the mask.
#include <gtest/gtest.h>

#include <string>

#include "app/Main.h"
#include "gui/widgets/GsImage.h"
#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Forms.h"
#include "platform/winsys/Backend.h"
#include "platform/winsys/Headless.h"

using namespace win;

namespace {

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramPathForTesting(FromUtf8(std::string(VORLANE_STAGE) + "/vorlane"));
    headless::Reset();
    SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view, UINT) {
      m_boxes.push_back(ToUtf8(text));
      return IDOK;
    });
    m_panel = StartPanel();
    headless::Pump();
  }
  void TearDown() override {
    if (m_panel) m_panel->Free();
    SetMessageBoxHook({});
    SetProgramPathForTesting(u"");
  }

  static RECT Rect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }

  TMainForm* m_panel = nullptr;
  std::vector<std::string> m_boxes;
};

void Type(UINT vk) {
  headless::PressKey(vk);
  headless::ReleaseKey(vk);
}

// The caption of the control that has the keyboard focus.
std::string FocusedCaption() {
  vcl::TWinControl* c = vcl::FindControl(GetFocus());
  return c ? ToUtf8(c->Caption()) : std::string();
}

// Ends a box that a failing test left open.
void EndAboutBox() {
  if (HWND about = FindWindowW(u"AboutForm", nullptr)) PostMessageW(about, WM_CLOSE, 0, 0);
}

// The demo lives once per process, as in the program: its keyboard use and
// its About box are tried on the same panel, the box also with a minimize, a
// restore and a close arriving from outside while it is open.
TEST_F(DemoTest, WindowsStatusLineAndAboutBoxUnderTheMaskWithRequestsFromOutside) {
  ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
  HWND cpu = FindWindowW(u"MonitorWindow", nullptr);
  ASSERT_TRUE(cpu);
  const RECT panel = Rect(m_panel->Handle());
  // 2 x 480 wide, 470 high, centred below the title band.
  const int x = panel.left + (1019 - 960) / 2 - 2, y = panel.top + (559 - 26 - 470) / 2 + 28;
  int found = 0;
  for (HWND w : TopLevelZOrder()) {
    if (GetClassName(w) != u"MonitorWindow") continue;
    const RECT r = Rect(w);
    EXPECT_TRUE(r.left == x || r.left == x + 480) << r.left;
    EXPECT_EQ(r.top, y);
    EXPECT_TRUE(IsWindowVisible(w));
    ++found;
  }
  EXPECT_EQ(found, 2);
  ASSERT_NE(m_panel->StatusLabel(), nullptr);
  EXPECT_NE(ToUtf8(m_panel->StatusLabel()->Caption()).find("CPU"), std::string::npos);
  EXPECT_TRUE(m_panel->InfoLine()->Visible());

  HWND memory = 0;
  for (HWND w : TopLevelZOrder())
    if (GetClassName(w) == u"MonitorWindow" && (!memory || Rect(w).left > Rect(memory).left)) memory = w;
  ASSERT_TRUE(memory);
  for (HWND w : TopLevelZOrder())
    if (GetClassName(w) == u"MonitorWindow" && w != memory) cpu = w;
  const RECT m = Rect(memory);

  // The keyboard: the focus starts on one of the demo's two buttons (the
  // host focuses its windows as it shows them); Tab and Shift+Tab go from one
  // window's button to the other's; Space on About opens the box with the
  // focus on OK, which answers Return and Escape; the focus comes back to
  // About when the box closes.
  const std::string first = FocusedCaption();
  ASSERT_TRUE(first == "Pause" || first == "About") << first;
  const std::string second = first == "Pause" ? "About" : "Pause";
  Type(VK_TAB);
  EXPECT_EQ(FocusedCaption(), second);
  Type(VK_TAB);
  EXPECT_EQ(FocusedCaption(), first);
  headless::PressKey(VK_SHIFT);
  Type(VK_TAB);
  headless::ReleaseKey(VK_SHIFT);
  EXPECT_EQ(FocusedCaption(), second);
  if (second != "About") Type(VK_TAB);
  ASSERT_EQ(FocusedCaption(), "About");
  // Steps left over from a round (a box that answered needs no guard) run at
  // the next wait and look at the round.
  int round = 0;
  bool opened = false;
  std::string focusedInBox;
  for (UINT key : {UINT(VK_SPACE), UINT(VK_RETURN)}) {
    SCOPED_TRACE(key);
    const UINT answer = key == VK_SPACE ? VK_RETURN : VK_ESCAPE;
    const int mine = ++round;
    opened = false;
    focusedInBox.clear();
    headless::QueueStep([&, answer] {
      opened = FindWindowW(u"AboutForm", nullptr) != 0;
      focusedInBox = FocusedCaption();
      Type(answer);
    });
    headless::QueueStep([&, mine] {
      if (round != mine || !FindWindowW(u"AboutForm", nullptr)) return;
      ADD_FAILURE() << "the box did not answer the key";
      EndAboutBox();
    });
    Type(key);
    ++round;
    EXPECT_TRUE(opened);
    EXPECT_EQ(focusedInBox, "OK");
    EXPECT_FALSE(FindWindowW(u"AboutForm", nullptr));
    EXPECT_EQ(FocusedCaption(), "About");
  }

  bool maskWhileOpen = false, boxWhileOpen = false;
  // The About box runs a modal loop; this step runs inside it.
  headless::QueueStep([&] {
    HWND mask = FindWindowW(nullptr, u"MaskForm");
    maskWhileOpen = mask != 0 && Rect(mask) == panel;
    boxWhileOpen = FindWindowW(u"AboutForm", nullptr) != 0;
    const int left = panel.left + (1019 - 340) / 2, top = panel.top + (559 - 150) / 2;
    headless::Click(left + 340 - 24 - 48, top + 150 - 16 - 15);  // OK
  });
  const POINT about{m.right - 28 - 48, m.bottom - 24 - 15};
  const POINT ok{panel.left + (1019 - 340) / 2 + 340 - 24 - 48, panel.top + (559 - 150) / 2 + 150 - 16 - 15};
  headless::Click(about.x, about.y);
  EXPECT_TRUE(maskWhileOpen);
  EXPECT_TRUE(boxWhileOpen);
  EXPECT_FALSE(FindWindowW(nullptr, u"MaskForm"));
  EXPECT_FALSE(FindWindowW(u"AboutForm", nullptr));

  // Minimized by the window system and restored from outside while the box
  // is open: the panel and the demo's windows come back, the box stays open,
  // above them, modal (the windows behind it take no input) and with the
  // keyboard, and still answers a click.
  // A box that does not answer is ended by a last step rather than hang the
  // test; steps left over run at the next wait and look at the phase.
  int phase = 2;
  bool restored = false, boxStayed = false, windowsShown = false, windowsDisabled = false, focusInBox = false;
  headless::QueueStep([&] {
    ShowWindow(m_panel->Handle(), SW_MINIMIZE);
    PostMessageW(m_panel->Handle(), WM_USER + 3, 0x55, 0);
  });
  headless::QueueStep([&] {
    restored = !IsIconic(m_panel->Handle()) && IsWindowVisible(m_panel->Handle());
    const HWND box = FindWindowW(u"AboutForm", nullptr);
    boxStayed = IsWindowVisible(box);
    focusInBox = GetFocus() == box || IsChild(box, GetFocus());
    windowsShown = IsWindowVisible(cpu) && IsWindowVisible(memory);
    windowsDisabled = !IsWindowEnabled(cpu) && !IsWindowEnabled(memory) && !IsWindowEnabled(m_panel->Handle());
    headless::Click(ok.x, ok.y);
  });
  headless::QueueStep([&] {
    if (phase != 2) return;
    ADD_FAILURE() << "OK did not close the box";
    EndAboutBox();
  });
  headless::Click(about.x, about.y);
  phase = 3;
  EXPECT_TRUE(restored);
  EXPECT_TRUE(boxStayed);
  EXPECT_TRUE(windowsShown);
  EXPECT_TRUE(windowsDisabled);
  EXPECT_TRUE(focusInBox);
  EXPECT_FALSE(FindWindowW(u"AboutForm", nullptr));
  EXPECT_TRUE(IsWindowEnabled(cpu) && IsWindowEnabled(memory) && IsWindowEnabled(m_panel->Handle()));

  // Closed from outside while the box is open: the box's loop ends first;
  // the plug-in stops (and destroys the window holding the About button,
  // whose click opened the box) only after that loop has returned.
  bool boxOpenAtClose = false;
  headless::QueueStep([&] {
    boxOpenAtClose = FindWindowW(u"AboutForm", nullptr) != 0;
    PostMessageW(m_panel->Handle(), WM_USER + 1, 0, 0);
  });
  headless::QueueStep([&] {
    if (phase != 3 || !FindWindowW(u"AboutForm", nullptr)) return;
    ADD_FAILURE() << "the close left the box open";
    EndAboutBox();
  });
  headless::Click(about.x, about.y);
  EXPECT_TRUE(boxOpenAtClose);
  EXPECT_FALSE(FindWindowW(u"AboutForm", nullptr));
  EXPECT_FALSE(FindWindowW(nullptr, u"MaskForm"));
  EXPECT_FALSE(FindWindowW(u"MonitorWindow", nullptr)) << "the close did not stop the demo";
}

}  // namespace
