// Input routing, hit-testing, capture, hover and leave, keys and the move loop.
#include "WinsysFixture.h"

namespace winsys_test {
namespace {

// Drives the window system with simulated pointer, button and key events and checks which window
// receives which message. Each test builds windows with Top and Child, feeds input through the
// headless functions, and reads back what the recorder logged, by message with Of or in order of
// arrival with Seen. Clear empties that log between phases, so a count covers what came since the
// last Clear. A handler stored in Recorder::handlers answers for one window, and nullopt leaves
// the message to the usual processing. Time moves when a test advances the clock, which makes
// hover delays exact.
class InputTest : public WinsysTest {};

TEST_F(InputTest, WindowFromPointHonoursZOrderRegionsVisibilityDisabledAndClickThrough) {
  HWND back = Top({0, 0, 300, 300});
  HWND front = Top({100, 100, 200, 200});
  // A hole in the front window: only its left half (window coordinates) remains.
  SetWindowRgn(front, CreateRectRgn(0, 0, 50, 100), FALSE);
  // Child rectangles are relative to the parent. The child covers 10..60 on the screen and the
  // grandchild, at 5..15 inside it, covers 15..25, so (12,12) hits the child and (16,16) the
  // grandchild.
  HWND child = Child(back, {10, 10, 60, 60});
  HWND grandchild = Child(child, {5, 5, 15, 15});
  HWND disabled = Child(back, {70, 10, 90, 30});
  EnableWindow(disabled, FALSE);
  // WS_CHILD is passed without WS_VISIBLE, so this window exists but is not shown.
  HWND hidden = Child(back, {10, 200, 50, 240}, WS_CHILD);
  // Both extended styles are set here, while the window called layered has WS_EX_LAYERED alone.
  // Both get alpha 255, so the difference in hit-testing comes from WS_EX_TRANSPARENT and not from
  // opacity.
  HWND clickThrough = Top({0, 250, 50, 300}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TRANSPARENT);
  SetLayeredWindowAttributes(clickThrough, 0, 255, LWA_ALPHA);
  HWND layered = Top({250, 250, 300, 300}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
  SetLayeredWindowAttributes(layered, 0, 255, LWA_ALPHA);
  HWND minimized = Top({0, 0, 30, 30});
  ShowWindow(minimized, SW_MINIMIZE);
  struct Case {
    POINT p;
    HWND expected;
  };
  const Case cases[] = {
      {{120, 120}, front},                       // front, inside its region
      {{170, 120}, back},                        // front's hole shows the window below
      {{12, 12}, child},                         // minimized window on top is not there
      {{16, 16}, grandchild},                    // deepest child
      {{59, 59}, child},                         // right/bottom edges are exclusive
      {{60, 60}, back},       {{75, 15}, back},  // a disabled child hands the point to its parent
      {{20, 210}, back},                         // hidden child
      {{10, 260}, back},                         // click-through layered window
      {{260, 260}, layered},                     // a layered window without click-through takes the point
      {{400, 400}, 0},                           // desktop
  };
  for (const Case& c : cases) EXPECT_EQ(WindowFromPoint(c.p), c.expected) << c.p.x << "," << c.p.y;
  (void)hidden;
}

TEST_F(InputTest, MouseMessagesCarryClientCoordinatesAndButtonFlags) {
  HWND top = Top({100, 100, 300, 300});
  HWND child = Child(top, {20, 30, 120, 130});
  headless::MovePointer(150, 170);
  auto moves = Of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, child);
  // The child's corner is at (100 + 20, 100 + 30) = (120,130) on the screen, so the pointer at
  // (150,170) is (30,40) in its client area.
  EXPECT_EQ(moves[0].lp, MAKELPARAM(30, 40));
  EXPECT_EQ(moves[0].wp, 0u);
  Clear();
  headless::PressKey(VK_SHIFT);
  headless::PressButton(VK_LBUTTON);
  headless::PressButton(VK_RBUTTON);
  headless::ReleaseButton(VK_LBUTTON);
  headless::ReleaseButton(VK_RBUTTON);
  auto seen = Seen({WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP});
  ASSERT_EQ(seen.size(), 4u);
  // The flags describe the state after the event: a press includes its own button, a release no
  // longer does. Shift is never released, so MK_SHIFT stays in all four.
  const WPARAM expectedFlags[] = {MK_LBUTTON | MK_SHIFT, MK_LBUTTON | MK_RBUTTON | MK_SHIFT, MK_RBUTTON | MK_SHIFT,
                                  MK_SHIFT};
  std::size_t i = 0;
  for (const Rec& r : Recorder::log) {
    // Moves and key messages lie outside this range, so i advances on button messages and stays in
    // step with the expected flags.
    if (r.msg < WM_LBUTTONDOWN || r.msg > WM_MBUTTONUP) continue;
    EXPECT_EQ(r.hwnd, child);
    EXPECT_EQ(r.wp, expectedFlags[i++]) << "message " << r.msg;
  }
  // An unmoved pointer makes no move message.
  Clear();
  headless::MovePointer(150, 170);
  EXPECT_TRUE(Of(WM_MOUSEMOVE).empty());
}

TEST_F(InputTest, HitTestTransparentPassesThePointToTheWindowBeneath) {
  HWND back = Top({0, 0, 100, 100});
  HWND overlay = Top({0, 0, 100, 100});
  // The overlay covers the same rectangle and was created later, so it is on top and is asked
  // first. Its HTTRANSPARENT sends the search on to the window below.
  Recorder::handlers[overlay] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    return std::nullopt;
  };
  headless::MovePointer(10, 10);
  auto moves = Of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, back);
}

TEST_F(InputTest, CaptureRoutesEverythingToTheHolderAcrossWindows) {
  HWND a = Top({0, 0, 100, 100});
  HWND b = Top({200, 0, 300, 100});
  headless::MovePointer(50, 50);
  headless::PressButton();
  SetCapture(a);
  Clear();
  headless::MovePointer(250, 20);
  headless::ReleaseButton();
  auto moves = Of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, a);
  // The point lies over b, where it would be (50,20). It arrives as (250,20) because coordinates
  // are relative to the holder a, even outside its client area.
  EXPECT_EQ(moves[0].lp, MAKELPARAM(250, 20));
  EXPECT_EQ(Of(WM_LBUTTONUP).at(0).hwnd, a);
  // Handing capture over tells the old holder who took it; releasing tells the last one.
  Clear();
  SetCapture(b);
  EXPECT_EQ(GetCapture(), b);
  ReleaseCapture();
  EXPECT_FALSE(GetCapture());
  auto changed = Of(WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 2u);
  // Each WM_CAPTURECHANGED goes to the window that loses the capture, with the new holder in
  // lParam, or 0 when nobody takes it.
  EXPECT_EQ(changed[0].hwnd, a);
  EXPECT_EQ(HWND(changed[0].lp), b);
  EXPECT_EQ(changed[1].hwnd, b);
  EXPECT_EQ(changed[1].lp, 0);
  // Without capture the pointer goes to the window under it again.
  Clear();
  headless::MovePointer(50, 50);
  EXPECT_EQ(Of(WM_MOUSEMOVE).at(0).hwnd, a);
}

TEST_F(InputTest, DestroyingOrDisablingTheCaptureHolderReleasesCapture) {
  HWND a = Top({0, 0, 100, 100});
  HWND c = Child(a, {0, 0, 10, 10});
  SetCapture(c);
  // The holder is the child c, and it loses the capture although only its parent is disabled.
  // Enabling the parent again lets the second half capture anew, this time to destroy the parent.
  EnableWindow(a, FALSE);
  EXPECT_FALSE(GetCapture());
  EnableWindow(a, TRUE);
  SetCapture(c);
  DestroyWindow(a);
  EXPECT_FALSE(GetCapture());
}

TEST_F(InputTest, StillPointerGetsExactlyOneHoverAfterTheHoverTime) {
  HWND w = Top({0, 0, 100, 100});
  headless::MovePointer(10, 10);
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_HOVER;
  tme.hwndTrack = w;  // default hover time: 400 ms
  ASSERT_TRUE(TrackMouseEvent(&tme));
  headless::AdvanceClock(399);
  EXPECT_TRUE(Of(WM_MOUSEHOVER).empty());
  headless::AdvanceClock(1);
  auto hovers = Of(WM_MOUSEHOVER);
  ASSERT_EQ(hovers.size(), 1u);
  EXPECT_EQ(hovers[0].lp, MAKELPARAM(10, 10));
  headless::AdvanceClock(5000);
  EXPECT_EQ(Of(WM_MOUSEHOVER).size(), 1u) << "hover is one-shot";
}

TEST_F(InputTest, MovementRestartsTheHoverTimeButJitterDoesNot) {
  HWND w = Top({0, 0, 100, 100});
  headless::MovePointer(10, 10);
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_HOVER;
  tme.hwndTrack = w;
  tme.dwHoverTime = 100;
  TrackMouseEvent(&tme);
  headless::AdvanceClock(50);
  // Two pixels each way do not count as movement, so the hover is still due at 100 ms. The check
  // after the next step is made at 99 ms, just before it.
  headless::MovePointer(12, 8);  // within the hover rectangle
  headless::AdvanceClock(49);
  EXPECT_TRUE(Of(WM_MOUSEHOVER).empty());
  headless::MovePointer(20, 10);  // at 99 ms: the timing starts again
  headless::AdvanceClock(99);
  EXPECT_TRUE(Of(WM_MOUSEHOVER).empty());
  headless::AdvanceClock(1);
  auto hovers = Of(WM_MOUSEHOVER);
  ASSERT_EQ(hovers.size(), 1u);
  EXPECT_EQ(hovers[0].lp, MAKELPARAM(20, 10));
  // 50 + 49 + 99 + 1 = 199: the hover comes 100 ms after the real move at 99 ms, not 100 ms after
  // arming.
  EXPECT_EQ(headless::Now(), 199u);
}

TEST_F(InputTest, RearmingOnEachHoverRepeatsAtTheDelaysGiven) {
  // The auto-repeat of a held button: each hover re-arms with 20 ms less.
  HWND w = Top({0, 0, 100, 100});
  std::vector<DWORD> at;
  DWORD next = 200;
  auto arm = [&](DWORD ms) {
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_HOVER | TME_LEAVE;
    tme.hwndTrack = w;
    tme.dwHoverTime = ms;
    TrackMouseEvent(&tme);
  };
  // The handler holds references to at, next and arm, which are locals of this test, so it must
  // not run after they are gone.
  Recorder::handlers[w] = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_MOUSEHOVER) {
      EXPECT_EQ(wp, WPARAM(MK_LBUTTON));
      at.push_back(GetTickCount());
      // The delay drops 200, 180, 160 and so on to 40, then 20, and stays there. Arming again from
      // inside the handler is what keeps the hovers coming, since each one ends its own tracking.
      next = next < 40 ? 20 : next - 20;
      arm(next);
    }
    return std::nullopt;
  };
  headless::MovePointer(50, 50);
  headless::PressButton();
  arm(200);
  headless::AdvanceClock(1300);
  std::vector<DWORD> expected;
  DWORD t = 0, d = 200;
  // Builds the expected times by the same rule: 200, 380, 540, 680, 800, 900, 980, 1040, 1080,
  // 1100, then every 20 ms up to 1300. The comparison includes 1300 because a hover due exactly at
  // the end of the advance is delivered. One long AdvanceClock call must therefore stop at each
  // due time and let the handler arm the next.
  while (t + d <= 1300) {
    t += d;
    expected.push_back(t);
    d = d < 40 ? 20 : d - 20;
  }
  EXPECT_EQ(at, expected);
  EXPECT_EQ(expected.front(), 200u);
  EXPECT_EQ(expected[1], 380u);
}

TEST_F(InputTest, LeaveComesOnceWhenThePointerLeavesTheWindow) {
  HWND w = Top({0, 0, 100, 100});
  HWND child = Child(w, {60, 60, 90, 90});
  HWND other = Top({200, 0, 300, 100});
  headless::MovePointer(10, 10);
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = w;
  TrackMouseEvent(&tme);
  headless::MovePointer(20, 20);
  EXPECT_TRUE(Of(WM_MOUSELEAVE).empty());
  Clear();
  headless::MovePointer(250, 50);
  auto seen = Seen({WM_MOUSELEAVE, WM_MOUSEMOVE});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(w, UINT(WM_MOUSELEAVE))) << "the leave comes before the move elsewhere";
  EXPECT_EQ(seen[1], std::make_pair(other, UINT(WM_MOUSEMOVE)));
  headless::MovePointer(20, 20);
  headless::MovePointer(250, 50);
  EXPECT_EQ(Of(WM_MOUSELEAVE).size(), 1u) << "not re-armed, no second leave";
  // Entering a child window leaves the parent.
  headless::MovePointer(20, 20);
  // The pointer is moved back into w before arming. Armed from outside, the leave would come at
  // once, as the last case of this test shows.
  TrackMouseEvent(&tme);
  Clear();
  headless::MovePointer(70, 70);
  ASSERT_EQ(Of(WM_MOUSELEAVE).size(), 1u);
  EXPECT_EQ(Of(WM_MOUSEMOVE).at(0).hwnd, child);
  // Arming while the pointer is elsewhere leaves at once.
  Clear();
  // The pointer still rests on the child at (70,70), which counts as outside w.
  TrackMouseEvent(&tme);
  headless::Pump();
  EXPECT_EQ(Of(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(InputTest, CancelStopsTrackingAndALeaveCancelsAPendingHover) {
  HWND w = Top({0, 0, 100, 100});
  headless::MovePointer(10, 10);
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_HOVER | TME_LEAVE;
  tme.hwndTrack = w;
  tme.dwHoverTime = 100;
  TrackMouseEvent(&tme);
  // Together with TME_CANCEL the other flags name what to stop. Only the hover is cancelled; the
  // leave stays armed and still comes when the pointer moves away.
  tme.dwFlags = TME_CANCEL | TME_HOVER;
  TrackMouseEvent(&tme);
  headless::AdvanceClock(500);
  EXPECT_TRUE(Of(WM_MOUSEHOVER).empty());
  headless::MovePointer(500, 500);
  EXPECT_EQ(Of(WM_MOUSELEAVE).size(), 1u);

  tme.dwFlags = TME_HOVER | TME_LEAVE;
  headless::MovePointer(10, 10);
  TrackMouseEvent(&tme);
  headless::MovePointer(500, 500);
  headless::AdvanceClock(500);
  EXPECT_TRUE(Of(WM_MOUSEHOVER).empty());
  // The log was not cleared since the first half, so this counts that leave plus the one here. The
  // pointer left before the 100 ms were up, which also dropped the hover.
  EXPECT_EQ(Of(WM_MOUSELEAVE).size(), 2u);
}

TEST_F(InputTest, KeysGoToTheFocusWindowWithRepeatBits) {
  HWND top = Top({0, 0, 100, 100});
  HWND edit = Child(top, {0, 0, 10, 10});
  SetFocus(edit);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(GetActiveWindow(), top);
  Clear();
  headless::PressKey('A');
  headless::PressKey('A');
  headless::ReleaseKey('A');
  auto downs = Of(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].hwnd, edit);
  // Bit 30 of lParam tells whether the key was already down: clear for the first press, set for
  // the second, which had no release in between.
  EXPECT_EQ(downs[0].lp & (LPARAM(1) << 30), 0);
  EXPECT_NE(downs[1].lp & (LPARAM(1) << 30), 0) << "a repeat has the previous-state bit";
  auto chars = Of(WM_CHAR);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].wp, WPARAM(u'a'));
  EXPECT_EQ(Of(WM_KEYUP).size(), 1u);
  EXPECT_EQ(GetKeyState('A') & 0x8000, 0);
  // A translated key's character comes before what was queued behind the key.
  Clear();
  // Press and release are both queued before the pump, so the WM_KEYUP is already waiting when the
  // WM_KEYDOWN is translated. Were WM_CHAR simply appended, it would come last instead of second.
  input::KeyChanged('B', true);
  input::KeyChanged('B', false);
  headless::Pump();
  auto order = Seen({WM_KEYDOWN, WM_CHAR, WM_KEYUP});
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[1].second, WM_CHAR);
  // Without a focus window keys go to the active window.
  SetFocus(0);
  Clear();
  headless::PressKey(VK_SPACE);
  EXPECT_EQ(Of(WM_KEYDOWN).at(0).hwnd, top);
  EXPECT_NE(GetKeyState(VK_SPACE) & 0x8000, 0);
}

TEST_F(InputTest, FocusMovesWithKillAndSetFocusAndNeverToADisabledWindow) {
  HWND top = Top({0, 0, 100, 100});
  HWND a = Child(top, {0, 0, 10, 10});
  HWND b = Child(top, {20, 0, 30, 10});
  SetFocus(a);
  Clear();
  EXPECT_EQ(SetFocus(b), a);
  auto seen = Seen({WM_KILLFOCUS, WM_SETFOCUS});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(a, UINT(WM_KILLFOCUS)));
  EXPECT_EQ(seen[1], std::make_pair(b, UINT(WM_SETFOCUS)));
  EnableWindow(a, FALSE);
  // The refused call returns null and leaves the focus on b.
  EXPECT_FALSE(SetFocus(a));
  EXPECT_EQ(GetFocus(), b);
  EnableWindow(top, FALSE);
  EXPECT_FALSE(GetFocus()) << "disabling an ancestor of the focus takes the focus away";
}

TEST_F(InputTest, PressActivatesAndRaisesTheWindowAndDisabledWindowsGetNoMouse) {
  HWND a = Top({0, 0, 100, 100});
  HWND b = Top({50, 0, 150, 100});
  ASSERT_EQ(GetActiveWindow(), b);
  // At x 10 only a is under the pointer, because b starts at x 50. The later check at (60,10) lies
  // where the two overlap, so it finds a only if the press raised it.
  headless::Click(10, 10);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(TopLevelZOrder().front(), a);
  EXPECT_EQ(WindowFromPoint({60, 10}), a);
  EnableWindow(a, FALSE);
  Clear();
  headless::Click(20, 20);
  EXPECT_TRUE(Seen({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
}

TEST_F(InputTest, CaptionPressRunsAModalMoveThatFollowsThePointerUntilRelease) {
  HWND w = Top({100, 100, 300, 200});
  HWND owned = Top({500, 500, 510, 510}, WS_POPUP | WS_VISIBLE, 0, w);
  Recorder::handlers[w] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST) return HTCAPTION;
    return std::nullopt;
  };
  std::vector<RECT> during;
  auto record = [&] {
    RECT r;
    GetWindowRect(w, &r);
    during.push_back(r);
  };
  // The steps are queued before the press because PressButton does not return until the move loop
  // has ended. They run inside that loop in the order given, and the last one releases the button,
  // which ends it.
  headless::QueueStep([&] { headless::MovePointer(130, 115); });
  headless::QueueStep(record);
  headless::QueueStep([&] { headless::MovePointer(90, 80); });
  headless::QueueStep(record);
  headless::QueueStep([&] { PostMessageW(owned, WM_USER, 0, 0); });
  headless::QueueStep([&] { headless::ReleaseButton(); });
  headless::MovePointer(120, 110);
  headless::PressButton();  // WM_NCLBUTTONDOWN reaches DefWindowProc, which runs the loop
  ASSERT_EQ(during.size(), 2u);
  // The press was at (120,110). A pointer at (130,115) has moved by (10,5), which puts the corner
  // at (110,105). The second position, (90,80), is (-30,-30) from the press and gives (70,70):
  // offsets count from the press, not from the previous step.
  EXPECT_EQ(during[0], (RECT{110, 105, 310, 205}));
  EXPECT_EQ(during[1], (RECT{70, 70, 270, 170}));
  auto seen = Seen({WM_NCLBUTTONDOWN, WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_USER});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].second, WM_ENTERSIZEMOVE);
  EXPECT_EQ(seen[2], std::make_pair(owned, UINT(WM_USER))) << "the loop dispatches other messages";
  EXPECT_EQ(seen[3].second, WM_EXITSIZEMOVE);
  // After the release the pointer moves nothing.
  headless::MovePointer(0, 0);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{70, 70, 270, 170}));
}

TEST_F(InputTest, CaptionMessageWithoutAHeldButtonReturnsAtOnce) {
  HWND w = Top({0, 0, 10, 10});
  // The message is sent directly with no button down. The move loop ends on a release, so entering
  // it here would leave nothing to end it.
  SendMessageW(w, WM_NCLBUTTONDOWN, HTCAPTION, 0);
  EXPECT_TRUE(Of(WM_ENTERSIZEMOVE).empty());
}

}  // namespace
}  // namespace winsys_test
