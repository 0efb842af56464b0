// Focus and the keyboard: keys reach the focused control's events, Tab moves
// the focus along the tab order.
#include "controls_fixture.h"

namespace controls_test {
namespace {

using namespace win;

struct KeyLog {
  std::vector<std::string> lines;
  WORD swallow = 0;
  void Down(TObject* s, WORD& key, TShiftState shift) {
    lines.push_back("down:" + EventLog::NameOf(s) + " " + std::to_string(key) + (shift.Contains(ssShift) ? "+S" : ""));
    if (key == swallow) key = 0;
  }
  void Up(TObject* s, WORD& key, TShiftState) {
    lines.push_back("up:" + EventLog::NameOf(s) + " " + std::to_string(key));
  }
  void Press(TObject* s, char16_t& ch) { lines.push_back("char:" + EventLog::NameOf(s) + " " + char(ch)); }
  void Enter(TObject* s) { lines.push_back("enter:" + EventLog::NameOf(s)); }
  void Exit(TObject* s) { lines.push_back("exit:" + EventLog::NameOf(s)); }
};

class KeyboardTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = NewForm(0, 0, 300, 100);
    for (int i = 0; i < 3; ++i) {
      auto* c = new TCustomControl(form);
      c->SetName(std::u16string(1, char16_t(u'A' + i)));
      c->SetBounds(10 + 60 * i, 10, 50, 30);
      c->SetTabStop(true);
      c->SetParent(form);
      c->OnKeyDown = Bind<&KeyLog::Down>(&log);
      c->OnKeyUp = Bind<&KeyLog::Up>(&log);
      c->OnKeyPress = Bind<&KeyLog::Press>(&log);
      c->OnEnter = Bind<&KeyLog::Enter>(&log);
      c->OnExit = Bind<&KeyLog::Exit>(&log);
      controls.push_back(c);
    }
  }
  static void Type(UINT vk) {
    headless::PressKey(vk);
    headless::ReleaseKey(vk);
  }
  TForm* form = nullptr;
  std::vector<TCustomControl*> controls;
  KeyLog log;
};

TEST_F(KeyboardTest, KeysReachTheFocusedControl) {
  controls[1]->SetFocus();
  EXPECT_TRUE(controls[1]->Focused());
  log.lines.clear();
  Application->ProcessMessages();
  Type('K');
  Application->ProcessMessages();  // the character message comes through the loop
  EXPECT_EQ(log.lines, (std::vector<std::string>{"down:B 75", "char:B k", "up:B 75"}));
}

TEST_F(KeyboardTest, TabMovesFocusAlongTheTabOrder) {
  controls[0]->SetFocus();
  Application->ProcessMessages();
  auto focused = [&]() -> std::string {
    for (auto* c : controls) {
      if (c->Focused()) return EventLog::NameOf(c);
    }
    return "none";
  };
  Type(VK_TAB);
  EXPECT_EQ(focused(), "B");
  // C first in the tab order: from B the next one wraps around to C.
  controls[2]->SetTabOrder(0);
  EXPECT_EQ(controls[2]->TabOrder(), 0);
  EXPECT_EQ(controls[0]->TabOrder(), 1);
  Type(VK_TAB);
  EXPECT_EQ(focused(), "C");
  // Shift+Tab goes back; controls without TabStop or disabled are skipped.
  controls[1]->SetTabStop(false);
  headless::PressKey(VK_SHIFT);
  Type(VK_TAB);
  headless::ReleaseKey(VK_SHIFT);
  EXPECT_EQ(focused(), "A");
  controls[2]->SetEnabled(false);
  Type(VK_TAB);
  EXPECT_EQ(focused(), "A");  // nobody else can take it
  // Enter and exit follow the focus.
  std::vector<std::string> focusLines;
  for (const auto& l : log.lines) {
    if (l.rfind("enter:", 0) == 0 || l.rfind("exit:", 0) == 0) focusLines.push_back(l);
  }
  EXPECT_EQ(focusLines, (std::vector<std::string>{"enter:A", "exit:A", "enter:B", "exit:B", "enter:C", "exit:C",
                                                  "enter:A"}));
}

TEST_F(KeyboardTest, DestroyedControlLeavesTheTabOrder) {
  controls[1]->Free();
  controls.erase(controls.begin() + 1);
  EXPECT_EQ(controls[1]->TabOrder(), 1);
  controls[0]->SetFocus();
  Type(VK_TAB);
  EXPECT_TRUE(controls[1]->Focused());
  EXPECT_EQ(form->FindNextControl(controls[1], true, true), controls[0]);
}

TEST_F(KeyboardTest, ActiveControlTakesTheFocusAndIsForgottenWhenDestroyed) {
  TComponent other(nullptr);
  auto* c = new TCustomControl(&other);  // owned elsewhere, placed on the form
  c->SetParent(form);
  form->SetActiveControl(c);
  EXPECT_TRUE(c->Focused());
  c->Free();
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

TEST_F(KeyboardTest, HandlerCanSwallowAKey) {
  controls[0]->SetFocus();
  log.swallow = VK_TAB;
  log.lines.clear();
  Type(VK_TAB);
  EXPECT_TRUE(controls[0]->Focused());
}

}  // namespace
}  // namespace controls_test
