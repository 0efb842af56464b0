// Messages, the loop, painting messages, timers and message boxes.
#include "WinsysFixture.h"

#include "platform/winsys/RawCallbacks.h"

#include <thread>

namespace winsys_test {
namespace {

// Checks how messages are sent, queued, retrieved and dispatched, and how paints, timers and
// message boxes fit into that. Tests post messages, invalidate windows or set timers, then run the
// queue with Pump, with Drain or with direct retrieval calls, and compare the recorder's log or
// the list collected. The clock is virtual: AdvanceClock delivers timers as they fall due, while
// SetNow moves the time without retrieving anything. Windows that should add no paints to the
// queue are created with WS_POPUP alone, so they stay hidden.
class MessageLoopTest : public WinsysTest {};

// Notes each message as it is retrieved, then dispatches it, until the queue is empty. It stops at
// WM_QUIT without dispatching it, and whatever ranks behind stays pending for the next call.
std::vector<UINT> Drain() {
  std::vector<UINT> got;
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    got.push_back(m.message);
    if (m.message == WM_QUIT) break;
    DispatchMessageW(&m);
  }
  return got;
}

TEST_F(MessageLoopTest, SendCallsDirectlyAndPostWaitsForTheLoop) {
  HWND w = Top({0, 0, 10, 10}, WS_POPUP);
  Recorder::handlers[w] = [](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (m == WM_USER) return LRESULT(wp + WPARAM(lp));
    return std::nullopt;
  };
  EXPECT_EQ(SendMessageW(w, WM_USER, 40, 2), 42);
  Clear();
  ASSERT_TRUE(PostMessageW(w, WM_USER + 1, 1, 2));
  // The posted message does not reach the window procedure until DispatchMessageW runs further
  // down.
  EXPECT_TRUE(Of(WM_USER + 1).empty());
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, 0, 0, 0));
  EXPECT_EQ(HWND(m.hwnd), w);
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.lParam, 2);
  DispatchMessageW(&m);
  EXPECT_EQ(Of(WM_USER + 1).size(), 1u);
}

TEST_F(MessageLoopTest, RetrievalOrderIsPostedThenQuitThenPaintThenTimer) {
  HWND w = Top({0, 0, 10, 10}, WS_POPUP);
  ShowWindow(w, SW_SHOWNA);
  headless::Pump();
  SetTimer(w, 1, 10, nullptr);
  // The timer becomes due without being delivered. Timer, paint and posted messages are then all
  // pending at once, made ready in the reverse of the order in which they must come out.
  headless::Current()->SetNow(headless::Now() + 10);
  InvalidateRect(w, nullptr, TRUE);
  PostMessageW(w, WM_USER, 0, 0);
  PostMessageW(w, WM_USER + 1, 0, 0);
  std::vector<UINT> got = Drain();
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}));
  PostMessageW(w, WM_USER, 0, 0);
  PostQuitMessage(3);
  InvalidateRect(w, nullptr, TRUE);
  got = Drain();
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_QUIT}));
  MSG m;
  PostQuitMessage(5);
  // GetMessageW returns FALSE for WM_QUIT, which is what ends an ordinary loop. The paint left
  // over from above is still pending, and the quit comes ahead of it.
  EXPECT_FALSE(GetMessageW(&m, 0, 0, 0));
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_EQ(QuitExitCode(), 5);
}

TEST_F(MessageLoopTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
  HWND a = Top({0, 0, 10, 10}, WS_POPUP);
  HWND b = Top({0, 0, 10, 10}, WS_POPUP);
  PostMessageW(a, WM_USER, 0, 0);
  PostMessageW(b, WM_USER + 1, 0, 0);
  PostMessageW(a, WM_USER + 2, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  // The range filter reaches past two older messages. They keep their place, and since the peek at
  // b's message did not remove it, the final Drain finds both in posting order.
  ASSERT_TRUE(PeekMessageW(&m, 0, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(HWND(m.hwnd), a);
  EXPECT_FALSE(PeekMessageW(&m, 0, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER, WM_USER + 1}));
}

TEST_F(MessageLoopTest, PaintComesOnceForManyInvalidationsWithEraseFirst) {
  HWND w = Top({0, 0, 40, 40});
  headless::Pump();
  Clear();
  // The first call asks for no erasing, the second does for a small part. Both merge into one
  // update, and the request to erase survives the merge.
  InvalidateRect(w, nullptr, FALSE);
  RECT part{5, 5, 10, 10};
  InvalidateRect(w, &part, TRUE);
  headless::Pump();
  auto seen = Seen({WM_ERASEBKGND, WM_PAINT});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, WM_PAINT);
  EXPECT_EQ(seen[1].second, WM_ERASEBKGND) << "BeginPaint (in DefWindowProc) erases";
}

TEST_F(MessageLoopTest, BeginPaintReportsTheUpdateBoxAndWhetherErasingIsLeft) {
  HWND w = Top({0, 0, 40, 40});
  headless::Pump();
  PAINTSTRUCT seen{};
  Recorder::handlers[w] = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_ERASEBKGND) return 0;  // did not erase
    if (m == WM_PAINT) {
      BeginPaint(h, &seen);
      EndPaint(h, &seen);
      return 0;
    }
    return std::nullopt;
  };
  RECT a{5, 5, 10, 10}, b{20, 30, 25, 35};
  InvalidateRect(w, &a, TRUE);
  InvalidateRect(w, &b, FALSE);
  headless::Pump();
  // The two rectangles do not touch, so rcPaint is the box around both: left and top from a, right
  // and bottom from b.
  EXPECT_EQ(seen.rcPaint, (RECT{5, 5, 25, 35}));
  EXPECT_TRUE(seen.fErase) << "the erase message declined, so the painter must erase";
}

TEST_F(MessageLoopTest, AProcedureThatIgnoresPaintIsNotPaintedForever) {
  HWND w = Top({0, 0, 40, 40});
  Recorder::handlers[w] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The handler claims the paint without calling BeginPaint, so it never validates the region
    // itself. The pump must still come to an end after one WM_PAINT.
    if (m == WM_PAINT) return 0;
    return std::nullopt;
  };
  InvalidateRect(w, nullptr, TRUE);
  Clear();
  headless::Pump();
  EXPECT_EQ(Of(WM_PAINT).size(), 1u);
}

TEST_F(MessageLoopTest, InvalidatingAParentReachesChildrenUnlessItClipsThem) {
  HWND top = Top({0, 0, 100, 100});
  HWND child = Child(top, {10, 10, 20, 20});
  headless::Pump();
  Clear();
  InvalidateRect(top, nullptr, FALSE);
  headless::Pump();
  EXPECT_EQ(Seen({WM_PAINT}), (std::vector<std::pair<HWND, UINT>>{{top, WM_PAINT}, {child, WM_PAINT}}))
      << "parent first, then the child over it";
  SetWindowLong(top, GWL_STYLE, GetWindowLong(top, GWL_STYLE) | WS_CLIPCHILDREN);
  Clear();
  InvalidateRect(top, nullptr, FALSE);
  headless::Pump();
  EXPECT_EQ(Seen({WM_PAINT}), (std::vector<std::pair<HWND, UINT>>{{top, WM_PAINT}}));
  Clear();
  // RDW_ALLCHILDREN reaches the child although the parent still has WS_CLIPCHILDREN.
  RedrawWindow(top, nullptr, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(Seen({WM_PAINT}).size(), 2u) << "RDW_UPDATENOW paints before returning";
  // Moving a child repaints where it was and where it is.
  Clear();
  SetWindowPos(child, 0, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  headless::Pump();
  EXPECT_EQ(Seen({WM_PAINT}).size(), 2u);
}

TEST_F(MessageLoopTest, HiddenWindowsCollectNoUpdates) {
  HWND w = Top({0, 0, 10, 10}, WS_POPUP);
  InvalidateRect(w, nullptr, TRUE);
  headless::Pump();
  EXPECT_TRUE(Of(WM_PAINT).empty());
}

TEST_F(MessageLoopTest, TimersFireInOrderOnTheVirtualClock) {
  HWND w = Top({0, 0, 10, 10}, WS_POPUP);
  std::vector<std::pair<DWORD, WPARAM>> fired;
  Recorder::handlers[w] = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_TIMER) fired.emplace_back(GetTickCount(), wp);
    return std::nullopt;
  };
  EXPECT_EQ(SetTimer(w, 7, 30, nullptr), 7u);
  SetTimer(w, 9, 50, nullptr);
  headless::AdvanceClock(29);
  EXPECT_TRUE(fired.empty());
  // This brings the clock to 29 + 121 = 150. The handler reads the clock on each call, so the list
  // shows every timer running at its own due time and not at the end of the advance. At 150 both
  // are due and 7 comes before 9.
  headless::AdvanceClock(121);
  std::vector<std::pair<DWORD, WPARAM>> expected{{30, 7},  {50, 9},  {60, 7},  {90, 7},
                                                 {100, 9}, {120, 7}, {150, 7}, {150, 9}};
  EXPECT_EQ(fired, expected);
  EXPECT_TRUE(KillTimer(w, 7));
  EXPECT_FALSE(KillTimer(w, 7));
  fired.clear();
  headless::AdvanceClock(100);
  EXPECT_EQ(fired, (std::vector<std::pair<DWORD, WPARAM>>{{200, 9}, {250, 9}}));
  // Setting an existing timer again restarts it with the new interval.
  SetTimer(w, 9, 10, nullptr);
  fired.clear();
  headless::AdvanceClock(20);
  EXPECT_EQ(fired, (std::vector<std::pair<DWORD, WPARAM>>{{260, 9}, {270, 9}}));
  DestroyWindow(w);
  headless::AdvanceClock(100);
  EXPECT_EQ(fired.size(), 2u) << "a destroyed window's timers are gone";
}

// A plain function pointer cannot capture anything, so the callbacks write through this pointer to
// a vector local to the test. It must be set before a callback can run.
std::vector<std::pair<UINT, DWORD>>* g_procCalls;
void TimerCallback(HWND, UINT msg, std::uintptr_t, DWORD time) { g_procCalls->emplace_back(msg, time); }

TEST_F(MessageLoopTest, ThreadTimersCallTheirProcedureAndGetDistinctIds) {
  std::vector<std::pair<UINT, DWORD>> calls;
  g_procCalls = &calls;
  // With no window and an id of 0 the system picks the id, and the returned value is what
  // KillTimer needs.
  std::uintptr_t a = SetTimer(0, 0, 100, &TimerCallback);
  std::uintptr_t b = SetTimer(0, 0, 1000, &TimerCallback);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  headless::AdvanceClock(250);
  EXPECT_EQ(calls, (std::vector<std::pair<UINT, DWORD>>{{WM_TIMER, 100}, {WM_TIMER, 200}}));
  // These timers belong to no window, so no DestroyWindow would remove them. Left running, they
  // would write into calls after it is gone.
  KillTimer(0, a);
  KillTimer(0, b);
}

std::vector<std::uint32_t>* g_rawTimerWindows;
void RawTimerCallback(std::uint32_t hwnd, UINT, std::uintptr_t, DWORD) { g_rawTimerWindows->push_back(hwnd); }
// Never given to SetTimer.
void NeverATimer(HWND, UINT msg, std::uintptr_t, DWORD) { g_procCalls->emplace_back(msg, 1); }

TEST_F(MessageLoopTest, TimerCallbacksOfTheCInterfaceGetTheRawWindowAndNothingElseIsCalled) {
  std::vector<std::uint32_t> windows;
  g_rawTimerWindows = &windows;
  std::vector<std::pair<UINT, DWORD>> calls;
  g_procCalls = &calls;
  HWND w = Top({0, 0, 10, 10}, WS_POPUP);
  // This callback receives the window as a 32-bit id instead of an HWND, which is why the results
  // are compared with w.Id().
  EXPECT_EQ(detail::SetRawTimer(w, 3, 100, &RawTimerCallback), 3u);
  headless::AdvanceClock(250);
  EXPECT_EQ(windows, (std::vector<std::uint32_t>{w.Id(), w.Id()}));
  EXPECT_TRUE(Of(WM_TIMER).empty()) << "a timer with a callback does not reach the window procedure";
  KillTimer(w, 3);

  // A WM_TIMER whose lParam is no timer callback calls nothing; one that
  // names a timer callback calls it with its own signature.
  MSG forged{};
  forged.hwnd = w.Id();
  forged.message = WM_TIMER;
  forged.lParam = reinterpret_cast<LPARAM>(&NeverATimer);
  DispatchMessageW(&forged);
  // A call to NeverATimer would have left an entry in the list, so an empty list shows that it was
  // not run.
  EXPECT_TRUE(calls.empty());
  // Setting this timer makes TimerCallback a known timer procedure. Its 1000 ms are not reached
  // here, so the one call recorded comes from the dispatched message. That call reports time 0
  // although the clock stands at 250.
  const std::uintptr_t id = SetTimer(0, 0, 1000, &TimerCallback);
  forged.lParam = reinterpret_cast<LPARAM>(&TimerCallback);
  DispatchMessageW(&forged);
  EXPECT_EQ(calls, (std::vector<std::pair<UINT, DWORD>>{{WM_TIMER, 0}}));
  KillTimer(0, id);
}

TEST_F(MessageLoopTest, TimersAreLateRatherThanRepeatedWhenNobodyLooks) {
  HWND w = Top({0, 0, 10, 10}, WS_POPUP);
  SetTimer(w, 1, 10, nullptr);
  headless::Current()->SetNow(1000);  // the clock jumps without anyone pumping
  headless::Pump();
  // A hundred intervals of 10 ms have passed, yet they collapse into a single WM_TIMER.
  EXPECT_EQ(Of(WM_TIMER).size(), 1u);
}

TEST_F(MessageLoopTest, MessageBoxesGoToTheHookOrToStandardError) {
  std::vector<std::u16string> boxes;
  SetMessageBoxHook([&](HWND, std::u16string_view text, std::u16string_view caption, UINT) {
    boxes.push_back(std::u16string(caption) + u"|" + std::u16string(text));
    return IDOK;
  });
  EXPECT_EQ(MessageBoxW(0, u"Can not load image x.png", u"LoadImage", MB_OK), IDOK);
  EXPECT_EQ(boxes, std::vector<std::u16string>{u"LoadImage|Can not load image x.png"});
  // Removing the hook sends the next box to standard error. It also drops the lambda's reference
  // to boxes before that vector goes away.
  SetMessageBoxHook(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(0, u"BorderStyle is not set to bsNone", u"MaskForm", MB_OK), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MaskForm: BorderStyle is not set to bsNone\n");
}

TEST_F(MessageLoopTest, LayeredUpdateIsFoundByName) {
  EXPECT_EQ(GetUserProcAddress("UpdateLayeredWindow"), reinterpret_cast<void*>(&UpdateLayeredWindow));
  EXPECT_EQ(GetUserProcAddress("NoSuchEntry"), nullptr);
  EXPECT_EQ(GetUserProcAddress(nullptr), nullptr);
}

TEST_F(MessageLoopTest, CloseDestroysThroughTheDefaultHandler) {
  HWND w = Top({0, 0, 10, 10});
  PostMessageW(w, WM_CLOSE, 0, 0);
  headless::Pump();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(Of(WM_DESTROY).size(), 1u);
}

TEST_F(MessageLoopTest, MessagesForADestroyedWindowAreDropped) {
  HWND w = Top({0, 0, 10, 10}, WS_POPUP);
  PostMessageW(w, WM_USER, 0, 0);
  // The message was queued while the window lived; destroying the window discards it, so the loop
  // never sees a dead handle.
  DestroyWindow(w);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoopTest, APostFromAnotherThreadWakesAWaitingLoop) {
  HWND w = Top({0, 0, 10, 10}, WS_POPUP);
  // The post may come before or after the main thread starts to wait; GetMessageW must return it
  // in both cases.
  std::thread poster([w] { PostMessageW(w, WM_USER + 9, 0, 0); });
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, w, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 9u);
  poster.join();
}

TEST_F(MessageLoopTest, AutoAdvanceLetsABlockedLoopReachItsTimer) {
  HWND w = Top({0, 0, 10, 10}, WS_POPUP);
  SetTimer(w, 4, 250, nullptr);
  // Nothing else moves the virtual clock while GetMessageW blocks. With this on, the wait itself
  // jumps to the next due timer, so the call returns with the clock at 250.
  headless::Current()->SetAutoAdvance(true);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, 0, 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(headless::Now(), 250u);
}

}  // namespace
}  // namespace winsys_test
