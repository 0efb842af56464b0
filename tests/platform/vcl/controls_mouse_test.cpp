// How the mouse reaches controls: the click rule, capture while a button is
// held, graphic children served through their parent, enter and leave.
#include "controls_fixture.h"

namespace controls_test {
namespace {

using win::headless::MovePointer;
using win::headless::PressButton;
using win::headless::ReleaseButton;

class Box : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
};

class Panel : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
};

// A form at (100, 100), 300 x 200, with a graphic child G at client (10, 10)
// and a windowed child W at client (150, 10), both 50 x 40.
class MouseTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = NewForm(100, 100, 300, 200);
    form->SetName(u"Form");
    g = new Box(form);
    g->SetName(u"G");
    g->SetBounds(10, 10, 50, 40);
    g->SetParent(form);
    w = new Panel(form);
    w->SetName(u"W");
    w->SetBounds(150, 10, 50, 40);
    w->SetParent(form);
    log.Watch(form);
    log.Watch(g);
    log.Watch(w);
  }
  TForm* form = nullptr;
  Box* g = nullptr;
  Panel* w = nullptr;
  EventLog log;
};

struct Step {
  enum Kind { Move, Press, Release } kind;
  int x = 0;  // screen position for moves
  int y = 0;
  int button = win::VK_LBUTTON;
};

struct ClickCase {
  const char* name;
  bool windowed;  // the target is W rather than G
  std::vector<Step> steps;
  int clicks;
};

TEST_F(MouseTest, ClickRuleForGraphicAndWindowedControls) {
  // Positions relative to the target's top-left corner on the screen.
  const int gx = 110, gy = 110, wx = 250, wy = 110;
  auto cases = [&](bool windowed) {
    int ox = windowed ? wx : gx, oy = windowed ? wy : gy;
    Step in{Step::Move, ox + 5, oy + 5}, in2{Step::Move, ox + 45, oy + 35}, out{Step::Move, ox + 5, oy + 120};
    Step press{Step::Press}, release{Step::Release};
    Step rpress{Step::Press, 0, 0, win::VK_RBUTTON}, rrelease{Step::Release, 0, 0, win::VK_RBUTTON};
    return std::vector<ClickCase>{
        {"press and release inside", windowed, {in, press, release}, 1},
        {"release at another place inside", windowed, {in, press, in2, release}, 1},
        {"release outside", windowed, {in, press, out, release}, 0},
        {"out and back in before the release", windowed, {in, press, out, in2, release}, 1},
        {"press outside, release inside", windowed, {out, press, in, release}, 0},
        {"right button", windowed, {in, rpress, rrelease}, 0},
        {"right pressed while left held", windowed, {in, press, rpress, rrelease, release}, 1},
    };
  };
  for (bool windowed : {false, true}) {
    for (const ClickCase& c : cases(windowed)) {
      log.Clear();
      win::headless::AdvanceClock(1000);  // no double click with the previous case
      MovePointer(5, 5);                  // off the form
      for (const Step& s : c.steps) {
        if (s.kind == Step::Move) MovePointer(s.x, s.y);
        if (s.kind == Step::Press) PressButton(s.button);
        if (s.kind == Step::Release) ReleaseButton(s.button);
      }
      std::string target = windowed ? "W" : "G";
      // The "outside" point lies on the form, which has its own click rule.
      EXPECT_EQ(log.Only("click:" + target).size(), std::size_t(c.clicks)) << c.name << " on " << target;
      EXPECT_EQ(GetCaptureControl(), nullptr) << c.name << " on " << target;
    }
  }
}

TEST_F(MouseTest, HeldButtonKeepsTheMouseOnThePressedControl) {
  for (TControl* target : {static_cast<TControl*>(g), static_cast<TControl*>(w)}) {
    log.Clear();
    std::string name = target == g ? "G" : "W";
    int sx = 100 + target->Left(), sy = 100 + target->Top();
    MovePointer(sx + 5, sy + 5);
    PressButton();
    // Far outside the control and even outside the form: still the control's,
    // in its own client coordinates.
    MovePointer(sx + 5, sy + 300);
    MovePointer(700, 600);
    ReleaseButton();
    EXPECT_EQ(log.Only("move:"), (std::vector<std::string>{
                                     "move:" + name + " 5,5", "move:" + name + " 5,300",
                                     "move:" + name + " " + std::to_string(700 - sx) + "," + std::to_string(600 - sy)}))
        << name;
    EXPECT_EQ(log.Only("up0:"), (std::vector<std::string>{"up0:" + name + " " + std::to_string(700 - sx) + "," +
                                                          std::to_string(600 - sy)}))
        << name;
    EXPECT_TRUE(log.Only("click:").empty()) << name;
  }
}

TEST_F(MouseTest, ParentServesTheTopmostVisibleEnabledGraphicChild) {
  auto* top = new Box(form);
  top->SetName(u"Top");
  top->SetBounds(30, 20, 50, 40);  // overlaps G's right part
  top->SetParent(form);
  log.Watch(top);
  struct Case {
    const char* name;
    std::function<void()> setup;
    int x, y;  // form client point
    std::string expected;
  };
  const Case cases[] = {
      {"only G", [] {}, 15, 15, "down0:G 5,5"},
      {"overlap goes to the later child", [] {}, 40, 30, "down0:Top 10,10"},
      {"brought to front", [&] { g->BringToFront(); }, 40, 30, "down0:G 30,20"},
      {"hidden top child",
       [&] {
         g->SendToBack();
         top->Hide();
       },
       40, 30, "down0:G 30,20"},
      {"disabled children pass the point on",
       [&] {
         top->Show();
         top->SetEnabled(false);
         g->SetEnabled(false);
       },
       40, 30, "down0:Form 40,30"},
      {"empty area of the form",
       [&] {
         top->SetEnabled(true);
         g->SetEnabled(true);
       },
       250, 150, "down0:Form 250,150"},
  };
  for (const Case& c : cases) {
    c.setup();
    log.Clear();
    MovePointer(100 + c.x, 100 + c.y);
    PressButton();
    ReleaseButton();
    auto downs = log.Only("down");
    ASSERT_EQ(downs.size(), 1u) << c.name;
    EXPECT_EQ(downs[0], c.expected) << c.name;
  }
}

TEST_F(MouseTest, EnterAndLeaveFollowThePointer) {
  MovePointer(5, 5);
  log.Clear();
  MovePointer(100 + 300, 100 + 150);  // onto the form, no child
  MovePointer(100 + 20, 100 + 20);    // onto G
  MovePointer(100 + 25, 100 + 25);    // within G
  MovePointer(100 + 160, 100 + 20);   // onto W (a window of its own)
  MovePointer(5, 5);                  // off everything
  std::vector<std::string> seen;
  for (const auto& l : log.lines) {
    if (l.rfind("enter:", 0) == 0 || l.rfind("leave:", 0) == 0) seen.push_back(l);
  }
  // The form's own area ends where W's window begins; G is part of the form.
  EXPECT_EQ(seen, (std::vector<std::string>{"enter:Form", "enter:G", "leave:G", "leave:Form", "enter:W", "leave:W"}));
}

TEST_F(MouseTest, PressThatLosesTheCaptureDoesNotClick) {
  // A handler that takes the capture away (as a window-move delegate does)
  // leaves no click behind for a later release.
  struct Taker {
    void Down(TObject*, TMouseButton, TShiftState, int, int) { win::ReleaseCapture(); }
  } taker;
  g->OnMouseDown = Bind<&Taker::Down>(&taker);
  MovePointer(115, 115);
  PressButton();
  ReleaseButton();
  EXPECT_TRUE(log.Only("click:").empty());
  EXPECT_EQ(GetCaptureControl(), nullptr);
  // The next ordinary press and release clicks again.
  g->OnMouseDown = Bind<&EventLog::Down>(&log);
  win::headless::AdvanceClock(1000);
  PressButton();
  ReleaseButton();
  EXPECT_EQ(log.Only("click:"), (std::vector<std::string>{"click:G"}));
}

TEST_F(MouseTest, DoubleClickIsASecondPressSoonAndClose) {
  struct Case {
    const char* name;
    win::DWORD pause;
    int dx;  // where the second press is, relative to the first
    bool otherControl;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"quick and still", 100, 0, false, {"click:G", "dblclick:G"}},
      {"within the time, moved a little", 500, 2, false, {"click:G", "dblclick:G"}},
      {"too slow", 501, 0, false, {"click:G", "click:G"}},
      {"moved too far", 100, 3, false, {"click:G", "click:G"}},
      {"second press on another control", 100, 0, true, {"click:G", "click:Form"}},
  };
  for (const Case& c : cases) {
    log.Clear();
    win::headless::AdvanceClock(1000);  // forget earlier presses
    win::headless::Click(120, 120);
    win::headless::AdvanceClock(c.pause);
    if (c.otherControl)
      win::headless::Click(100 + 100, 100 + 100);
    else
      win::headless::Click(120 + c.dx, 120);
    std::vector<std::string> seen;
    for (const auto& l : log.lines) {
      if (l.rfind("click:", 0) == 0 || l.rfind("dblclick:", 0) == 0) seen.push_back(l);
    }
    EXPECT_EQ(seen, c.expected) << c.name;
  }
  // A third quick press starts a new sequence: one more click, no second double click.
  log.Clear();
  win::headless::AdvanceClock(1000);
  for (int i = 0; i < 3; ++i) win::headless::Click(120, 120);
  EXPECT_EQ(log.Only("click:").size(), 2u);
  EXPECT_EQ(log.Only("dblclick:").size(), 1u);
}

TEST_F(MouseTest, DestroyingTheCaptureControlReleasesTheCapture) {
  MovePointer(115, 115);
  PressButton();
  ASSERT_EQ(GetCaptureControl(), g);
  g->Free();
  g = nullptr;
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_FALSE(win::GetCapture());
  ReleaseButton();  // nothing left to reach
}

}  // namespace
}  // namespace controls_test
