// The two example plug-ins, built from the staged SDK by the tests that set
// this one up, hosted by the panel on the headless backend: their windows are
// placed and painted, their status text reaches the status line, their
// timer and buttons work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Main.h"
#include "gui/widgets/GsButton.h"
#include "gui/widgets/GsLabel.h"
#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/winsys/Backend.h"
#include "platform/winsys/Headless.h"

using namespace win;

namespace {

class ExampleTest : public ::testing::Test {
 protected:
  void Start(const std::string& folder) {
    SetProgramPathForTesting(FromUtf8(folder + "/vorlane"));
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

  std::string Status() const { return ToUtf8(m_panel->StatusLabel()->Caption()); }

  static std::vector<HWND> TopLevel(const char16_t* cls) {
    std::vector<HWND> found;
    for (HWND w : TopLevelZOrder())
      if (GetClassName(w) == cls) found.push_back(w);
    return found;
  }

  // 56 spaces, "Clock  " and a time "HH:MM:SS".
  static bool IsClockStatus(const std::string& s) {
    const std::string head = std::string(56, ' ') + "Clock  ";
    if (s.size() != head.size() + 8 || s.compare(0, head.size(), head) != 0) return false;
    const std::string t = s.substr(head.size());
    for (int i = 0; i < 8; ++i)
      if (i % 3 == 2 ? t[i] != ':' : (t[i] < '0' || t[i] > '9')) return false;
    return true;
  }

  static RECT Rect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }

  TMainForm* m_panel = nullptr;
  std::vector<std::string> m_boxes;
};

TEST_F(ExampleTest, ClockInCShowsTheTimeOverTheSkinAndOnTheStatusLine) {
  Start(VORLANE_EXAMPLE_CLOCK);
  ASSERT_NE(m_panel, nullptr);
  ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
  const std::vector<HWND> clocks = TopLevel(u"VorlaneClock");
  ASSERT_EQ(clocks.size(), 1u);
  const HWND clock = clocks[0];
  EXPECT_TRUE(IsWindowVisible(clock));
  const RECT r = Rect(clock), panel = Rect(m_panel->Handle());
  EXPECT_EQ(r.right - r.left, 480);
  EXPECT_EQ(r.bottom - r.top, 300);
  EXPECT_TRUE(r.left >= panel.left && r.right <= panel.right && r.top >= panel.top && r.bottom <= panel.bottom);

  EXPECT_TRUE(IsClockStatus(Status())) << Status();

  // The window shows the skin the panel cut for it (more than one colour)
  // and the time in near-white over it.
  const HBITMAP shot = headless::Snapshot();
  int bright = 0;
  std::vector<COLORREF> colours;
  for (int y = r.top; y < r.bottom; ++y) {
    const BYTE* row = BitmapRow(shot, y);
    for (int x = r.left; x < r.right; ++x) {
      const BYTE* p = row + 4 * x;
      if (p[0] > 220 && p[1] > 220 && p[2] > 220) ++bright;
      if (colours.size() < 2 && (colours.empty() || colours[0] != RGB(p[2], p[1], p[0])))
        colours.push_back(RGB(p[2], p[1], p[0]));
    }
  }
  DeleteObject(shot);
  EXPECT_GT(bright, 500);
  EXPECT_EQ(colours.size(), 2u);

  // The timer sends the time again every second.
  m_panel->StatusLabel()->SetCaption(u"");
  headless::AdvanceClock(1000);
  EXPECT_TRUE(IsClockStatus(Status())) << Status();
}

TEST_F(ExampleTest, KitDemoInCxxHasTwoWindowsButtonsAndAGlowLabel) {
  Start(VORLANE_EXAMPLE_KITDEMO);
  ASSERT_NE(m_panel, nullptr);
  ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
  std::vector<HWND> windows = TopLevel(u"KitDemoWindow");
  ASSERT_EQ(windows.size(), 2u);
  if (Rect(windows[0]).left > Rect(windows[1]).left) std::swap(windows[0], windows[1]);
  const RECT left = Rect(windows[0]), right = Rect(windows[1]);
  EXPECT_EQ(left.top, right.top);
  EXPECT_EQ(right.left, left.right);  // side by side
  EXPECT_TRUE(IsWindowVisible(windows[0]) && IsWindowVisible(windows[1]));
  EXPECT_EQ(Status(), std::string(56, ' ') + "Count 0");

  // The buttons on the right window, by caption.
  auto* controls = vcl::FindControl(windows[1]);
  ASSERT_NE(controls, nullptr);
  gs::GsButton* add = nullptr;
  gs::GsButton* reset = nullptr;
  for (int i = 0; i < controls->ControlCount(); ++i) {
    auto* button = dynamic_cast<gs::GsButton*>(controls->Controls(i));
    if (!button) continue;
    if (button->Caption() == u"Add") add = button;
    if (button->Caption() == u"Reset") reset = button;
  }
  ASSERT_NE(add, nullptr);
  ASSERT_NE(reset, nullptr);
  // Clicks a second apart: two quick ones would make a double click.
  auto click = [](gs::GsButton* b) {
    RECT r = Rect(b->Handle());
    headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    headless::AdvanceClock(1000);
  };
  click(add);
  click(add);
  EXPECT_EQ(Status(), std::string(56, ' ') + "Count 2");

  // The big glow label on the left window shows the count.
  auto* form = vcl::FindControl(windows[0]);
  ASSERT_NE(form, nullptr);
  bool shown = false;
  for (int i = 0; i < form->ControlCount(); ++i)
    if (auto* label = dynamic_cast<gs::GsLabel*>(form->Controls(i)); label && label->Caption() == u"2") shown = true;
  EXPECT_TRUE(shown);

  click(reset);
  EXPECT_EQ(Status(), std::string(56, ' ') + "Count 0");
}

}  // namespace
