// Focus and the keyboard: keys reach the focused control's events, Tab moves
// the focus along the tab order, a previewing form sees keys first and keys
// left alone become dialog keys.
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
  EXPECT_EQ(focusLines,
            (std::vector<std::string>{"enter:A", "exit:A", "enter:B", "exit:B", "enter:C", "exit:C", "enter:A"}));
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

// A control that answers one dialog key, as a default or cancel button does.
class DialogKeyTaker : public TCustomControl {
 public:
  DialogKeyTaker(TComponent* owner, WORD key, std::vector<std::string>* log)
      : TCustomControl(owner), m_key(key), m_log(log) {}
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_DIALOGKEY && WORD(m.WParam) == m_key) {
      m_log->push_back("dialog:" + EventLog::NameOf(this) + " " + std::to_string(m_key));
      m.Result = 1;
      return;
    }
    TCustomControl::Dispatch(m);
  }

 private:
  WORD m_key;
  std::vector<std::string>* m_log;
};

// Key-down handlers that write to one shared list and may swallow a key.
struct SharedDown {
  std::vector<std::string>* out;
  WORD swallow = 0;
  void Down(TObject* s, WORD& key, TShiftState) {
    out->push_back("down:" + EventLog::NameOf(s) + " " + std::to_string(key));
    if (key == swallow) key = 0;
  }
};

TEST_F(KeyboardTest, PreviewFormAndDialogKeys) {
  std::vector<std::string> lines;
  auto* taker = new DialogKeyTaker(form, VK_RETURN, &lines);
  taker->SetName(u"T");
  taker->SetBounds(10, 50, 20, 20);
  taker->SetParent(form);
  form->SetName(u"F");
  SharedDown formDown{&lines}, controlDown{&lines};
  form->OnKeyDown = Bind<&SharedDown::Down>(&formDown);
  controls[1]->OnKeyDown = Bind<&SharedDown::Down>(&controlDown);
  controls[1]->SetFocus();
  struct Case {
    const char* name;
    WORD key;
    bool preview;
    WORD formSwallows;
    WORD controlSwallows;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The focused control leaves Return alone: the control that takes it as
      // a dialog key gets it.
      {"plain", VK_RETURN, false, 0, 0, {"down:B 13", "dialog:T 13"}},
      {"previewed", VK_RETURN, true, 0, 0, {"down:F 13", "down:B 13", "dialog:T 13"}},
      {"swallowed by the form", VK_RETURN, true, VK_RETURN, 0, {"down:F 13"}},
      {"swallowed by the control", VK_RETURN, true, 0, VK_RETURN, {"down:F 13", "down:B 13"}},
      // A key nobody takes goes nowhere.
      {"not taken", VK_ESCAPE, false, 0, 0, {"down:B 27"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->SetKeyPreview(c.preview);
    formDown.swallow = c.formSwallows;
    controlDown.swallow = c.controlSwallows;
    lines.clear();
    Type(c.key);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(KeyboardTest, FormGivesItsFocusToTheLastFocusedControlOrItsFirstTabStop) {
  controls[2]->SetFocus();
  TForm* other = NewForm(0, 200, 100, 100);
  other->SetFocus();
  ASSERT_FALSE(controls[2]->Focused());
  form->SetFocus();
  EXPECT_TRUE(controls[2]->Focused());
  // A new form that takes the focus hands it to its first tab stop.
  TForm* fresh = NewForm(0, 400, 200, 100);
  auto* a = new TCustomControl(fresh);
  a->SetBounds(10, 10, 20, 20);
  a->SetParent(fresh);
  auto* b = new TCustomControl(fresh);
  b->SetBounds(40, 10, 20, 20);
  b->SetTabStop(true);
  b->SetParent(fresh);
  form->SetFocus();
  fresh->SetFocus();
  EXPECT_TRUE(b->Focused());
}

}  // namespace
}  // namespace controls_test
