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

TEST_F(DemoTest, WindowsStatusLineAndAboutBoxUnderTheMask) {
  ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
  HWND cpu = FindWindowW(u"MonitorWindow", nullptr);
  ASSERT_NE(cpu, 0u);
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

  // The demo lives once per process, as in the program: its About box is
  // tried on the same panel.
  HWND memory = 0;
  for (HWND w : TopLevelZOrder())
    if (GetClassName(w) == u"MonitorWindow" && (!memory || Rect(w).left > Rect(memory).left)) memory = w;
  ASSERT_NE(memory, 0u);
  const RECT m = Rect(memory);

  bool maskWhileOpen = false, boxWhileOpen = false;
  // The About box runs a modal loop; this step runs inside it.
  headless::QueueStep([&] {
    HWND mask = FindWindowW(nullptr, u"MaskForm");
    maskWhileOpen = mask != 0 && Rect(mask) == panel;
    boxWhileOpen = FindWindowW(u"AboutForm", nullptr) != 0;
    const int left = panel.left + (1019 - 340) / 2, top = panel.top + (559 - 150) / 2;
    headless::Click(left + 340 - 24 - 48, top + 150 - 16 - 15);  // OK
  });
  headless::Click(m.right - 28 - 48, m.bottom - 24 - 15);  // About
  EXPECT_TRUE(maskWhileOpen);
  EXPECT_TRUE(boxWhileOpen);
  EXPECT_EQ(FindWindowW(nullptr, u"MaskForm"), 0u);
  EXPECT_EQ(FindWindowW(u"AboutForm", nullptr), 0u);
}

}  // namespace
