// The control base on the headless window system: enter and leave, auto-repeat
// on the hover notification, keyboard, background erasing and capture loss.
#include "WidgetsTestUtil.h"

#include <vector>

namespace gs {
namespace {

using testing::HeadlessFormTest;
using testing::MakeSolid;

// A button widget that counts the keyboard notifications it gets.
class KeyCountingWidget : public WdgButton {
 public:
  int keyDowns = 0;
  int keyUps = 0;
  void HandleKeyDown() override { ++keyDowns; }
  void HandleKeyUp() override { ++keyUps; }
};

// Puts a KeyCountingWidget into the control and takes over the widget's size whenever the widget
// reports a resize.
class ProbeButton : public GsCustomButton {
 public:
  explicit ProbeButton(vcl::TComponent* owner) : GsCustomButton(owner) {
    Widget()->OnResize = vcl::Bind<&ProbeButton::Fit>(this);
  }
  // Done here and not left to a base destructor, because the widget's OnResize is bound to Fit of
  // this object, which must still exist while the widget goes away.
  ~ProbeButton() override { DeleteWidget(); }
  // The cast holds because CreateWidget below makes nothing but a KeyCountingWidget.
  KeyCountingWidget* Probe() { return static_cast<KeyCountingWidget*>(Widget()); }
  int erases = 0;

 protected:
  // A virtual call from a base constructor would not reach this override, so the widget must not
  // be created before the ProbeButton constructor body runs.
  GsWidget* CreateWidget() override { return new KeyCountingWidget(); }
  void EraseBackground() override { ++erases; }

 private:
  void Fit(GsWidget*) { FitToWidget(); }
};

// Records the platform clock at every event of the control.
struct EventLog {
  std::vector<win::DWORD> downs;
  std::vector<vcl::TMouseButton> buttons;
  int enters = 0;
  int leaves = 0;
  int clicks = 0;
  void Down(vcl::TObject*, vcl::TMouseButton b, vcl::TShiftState, int, int) {
    // Only presses store the clock, as the repeat test works out its delays from it. The other
    // events are just counted.
    downs.push_back(win::GetTickCount());
    buttons.push_back(b);
  }
  void Enter(vcl::TObject*) { ++enters; }
  void Leave(vcl::TObject*) { ++leaves; }
  void Click(vcl::TObject*) { ++clicks; }
};

class CustomControlTest : public HeadlessFormTest {
 protected:
  void SetUp() override {
    HeadlessFormTest::SetUp();
    // The form is the owner, so the fixture does not delete the button.
    button = new ProbeButton(form);
    button->SetParent(form);
    button->SetLeft(20);
    button->SetTop(30);
    vcl::TBitmap raised;
    MakeSolid(&raised, 120, 32, 0x336699, 255);
    // The button gets its size here: the raised picture resizes the widget, OnResize calls Fit,
    // and the control becomes 120 x 32. The tests rely on that size for points inside and outside.
    button->ButtonWidget()->Appearance()->SetRaised(&raised);
    button->OnMouseDown = vcl::Bind<&EventLog::Down>(&events);
    button->OnMouseEnter = vcl::Bind<&EventLog::Enter>(&events);
    button->OnMouseLeave = vcl::Bind<&EventLog::Leave>(&events);
    button->OnClick = vcl::Bind<&EventLog::Click>(&events);
    // Handles the messages left over from the setup, so that a test starts with a settled window.
    win::headless::Pump();
  }
  // Moves the pointer to a point in the button's client coordinates.
  void MoveTo(int x, int y) { win::headless::MovePointer(ScreenX(20 + x), ScreenY(30 + y)); }

  ProbeButton* button = nullptr;
  EventLog events;
};

TEST_F(CustomControlTest, ButtonFollowsItsRaisedPicture) {
  EXPECT_EQ(button->Width(), 120);
  EXPECT_EQ(button->Height(), 32);
}

TEST_F(CustomControlTest, HeldLeftButtonRepeatsWithShrinkingDelays) {
  button->SetRepeated(true);
  MoveTo(10, 10);
  // Read before the press, because the first notification has to come at once and not after a
  // delay.
  const win::DWORD start = win::GetTickCount();
  win::headless::PressButton();
  win::headless::AdvanceClock(1500);
  // Thirteen presses need twelve gaps. Those add up to 1080 for the steps from 200 down to 40 plus
  // 3 * 20, which is 1140 and fits into the 1500 of the clock.
  ASSERT_GE(events.downs.size(), 13u);
  EXPECT_EQ(events.downs[0], start);
  std::vector<win::DWORD> gaps;
  // Looks at the first twelve gaps only; the 1500 leave time for further presses, which are not
  // compared.
  for (std::size_t i = 1; i < 13; ++i) gaps.push_back(events.downs[i] - events.downs[i - 1]);
  EXPECT_EQ(gaps, (std::vector<win::DWORD>{200, 180, 160, 140, 120, 100, 80, 60, 40, 20, 20, 20}));
  for (vcl::TMouseButton b : events.buttons) EXPECT_EQ(b, vcl::mbLeft);
  // The synthesized presses never make a click; the real release makes one.
  EXPECT_EQ(events.clicks, 0);
  win::headless::ReleaseButton();
  EXPECT_EQ(events.clicks, 1);
  // The release puts the delay back to 200, so the next hold starts slowly again.
  EXPECT_EQ(button->HoverTime(), 200u);
}

TEST_F(CustomControlTest, WithoutRepeatAHeldButtonPressesOnce) {
  MoveTo(10, 10);
  win::headless::PressButton();
  win::headless::AdvanceClock(2000);
  EXPECT_EQ(events.downs.size(), 1u);
  win::headless::ReleaseButton();
}

TEST_F(CustomControlTest, HoverMessageSynthesizesAPressByItsKeyState) {
  struct Case {
    win::WPARAM keys;
    int presses;
    vcl::TMouseButton button;
    win::UINT hoverAfter;
  };
  // With several keys down, left wins over right and right over middle. Only a left press shortens
  // the delay, from 200 to 180. The first case makes no press, so its button is not looked at.
  const Case cases[] = {
      {0, 0, vcl::mbLeft, 200},
      {win::MK_RBUTTON | win::MK_MBUTTON, 1, vcl::mbRight, 200},
      {win::MK_MBUTTON, 1, vcl::mbMiddle, 200},
      {win::MK_LBUTTON | win::MK_RBUTTON, 1, vcl::mbLeft, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    events.downs.clear();
    events.buttons.clear();
    // Sent straight to the control, so the keys come from wParam alone and the headless pointer
    // plays no part.
    button->Perform(win::WM_MOUSEHOVER, c.keys, win::MAKELPARAM(5, 6));
    ASSERT_EQ(int(events.downs.size()), c.presses);
    if (c.presses) {
      EXPECT_EQ(events.buttons[0], c.button);
    }
    EXPECT_EQ(button->HoverTime(), c.hoverAfter);
    // A left release through the platform resets the delay for the next case.
    button->Perform(win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 6));
  }
}

TEST_F(CustomControlTest, EnterFiresOnceAndNotAgainOnADragBackIn) {
  MoveTo(10, 10);
  // A second move within the control must not count as another entry.
  MoveTo(20, 10);
  EXPECT_EQ(events.enters, 1);
  EXPECT_TRUE(button->MouseInside());

  win::headless::PressButton();
  MoveTo(200, 10);  // out while the button is held
  EXPECT_FALSE(button->MouseInside());
  MoveTo(30, 10);  // back in while pressed
  EXPECT_EQ(events.enters, 1);
  EXPECT_TRUE(button->MouseInside());
  win::headless::ReleaseButton();
}

TEST_F(CustomControlTest, LeaveComesOnlyWithTheLeaveNotification) {
  MoveTo(10, 10);
  ASSERT_EQ(events.enters, 1);
  // 500 is beyond the width of 120. Such a move clears the inside flag, as happens in a drag
  // outwards, but the leave event waits for WM_MOUSELEAVE.
  button->Perform(win::WM_MOUSEMOVE, 0, win::MAKELPARAM(500, 10));
  EXPECT_FALSE(button->MouseInside());
  EXPECT_EQ(events.leaves, 0);
  button->Perform(win::WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(events.leaves, 1);
  EXPECT_FALSE(button->ButtonWidget()->MouseOver());
}

TEST_F(CustomControlTest, PointerLeavingThroughThePlatformFiresLeave) {
  MoveTo(10, 10);
  // This point of the form is outside the button, so the platform itself has to send the leave
  // notification that the test above sends by hand.
  win::headless::MovePointer(ScreenX(350), ScreenY(250));
  EXPECT_EQ(events.leaves, 1);
  EXPECT_FALSE(button->MouseInside());
  // And the next entry fires enter again.
  MoveTo(10, 10);
  EXPECT_EQ(events.enters, 2);
}

TEST_F(CustomControlTest, HeldSpaceNotifiesTheWidgetOnceAndNeverClicks) {
  // Keys go to the focused window, so the focus has to be set and its messages handled before the
  // first key.
  button->SetFocus();
  win::headless::Pump();
  for (int i = 0; i < 5; ++i) win::headless::PressKey(win::VK_SPACE);  // key repeats
  EXPECT_TRUE(button->KeyPressed());
  // The first key-down sets the pressed flag. The four repeats find it set and do not notify the
  // widget again.
  EXPECT_EQ(button->Probe()->keyDowns, 1);
  win::headless::ReleaseKey(win::VK_SPACE);
  EXPECT_FALSE(button->KeyPressed());
  EXPECT_EQ(button->Probe()->keyUps, 1);
  // Another key does nothing to the flag.
  win::headless::PressKey('A');
  EXPECT_EQ(button->Probe()->keyDowns, 1);
  win::headless::ReleaseKey('A');
  EXPECT_EQ(events.clicks, 0);
}

TEST_F(CustomControlTest, EraseBackgroundIsSwallowed) {
  // Showing the form in the setup may already have erased the background, so the test compares
  // with the count so far and not with zero.
  const int before = button->erases;
  // A result of 1 tells Windows that the background is done, so it does not paint one itself.
  EXPECT_EQ(button->Perform(win::WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(button->erases, before + 1);
}

TEST_F(CustomControlTest, LosingTheCaptureClearsThePressedFlag) {
  MoveTo(10, 10);
  win::headless::PressButton();
  ASSERT_TRUE(button->MousePressed());
  // The press gave the capture to the button. Moving it to the form makes the button lose it, and
  // no button-up arrives that could clear the flag instead.
  win::SetCapture(form->Handle());  // taken away, no button-up
  win::headless::Pump();
  EXPECT_FALSE(button->MousePressed());
  win::ReleaseCapture();
  win::headless::ReleaseButton();
}

}  // namespace
}  // namespace gs
