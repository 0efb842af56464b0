// Positions, deferred batches, z-order, showing, minimizing and activation.
#include "WinsysFixture.h"

namespace winsys_test {
namespace {

// Adds nothing to WinsysTest; it gives these cases a suite name of their own.
class PositionTest : public WinsysTest {};

// Returns the rectangle by value, so a case can compare it with a RECT literal in one expression.
RECT RectOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

TEST_F(PositionTest, PositionChangingMayAmendTheMoveAndChangedBringsMoveAndSize) {
  // The window starts at exactly the size the handler enforces. An amended resize therefore leaves
  // the size unchanged, which is what the missing WM_SIZE below depends on.
  HWND w = Top({0, 0, 1019, 559});
  // The panel's rule: any resize ends at 1019 x 559.
  Recorder::handlers[w] = [](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    // The cast runs for every message, but pos is dereferenced only after the message test below
    // has passed, since other messages carry something else in lp.
    auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
    if (m == WM_WINDOWPOSCHANGING && pos && !(pos->flags & SWP_NOSIZE)) {
      pos->cx = 1019;
      pos->cy = 559;
    }
    return std::nullopt;
  };
  // Drops the messages logged during creation, so the sequence below comes from the one
  // SetWindowPos call.
  Clear();
  SetWindowPos(w, 0, 10, 20, 300, 200, SWP_NOZORDER);
  // The request was 300 x 200 at (10, 20). The handler turned the size into 1019 x 559, so the
  // right edge is 10 + 1019 = 1029 and the bottom edge 20 + 559 = 579.
  EXPECT_EQ(RectOf(w), (RECT{10, 20, 1029, 579}));
  auto seen = Seen({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
  ASSERT_EQ(seen.size(), 3u) << "the size did not change, so no WM_SIZE";
  EXPECT_EQ(seen[0].second, WM_WINDOWPOSCHANGING);
  EXPECT_EQ(seen[1].second, WM_WINDOWPOSCHANGED);
  EXPECT_EQ(seen[2].second, WM_MOVE);
  EXPECT_EQ(Of(WM_MOVE)[0].lp, MAKELPARAM(10, 20));
  Clear();
  // SWP_NOMOVE makes the two zeros meaningless, and the handler turns 5 x 5 back into 1019 x 559,
  // so neither place nor size changes.
  SetWindowPos(w, 0, 0, 0, 5, 5, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(RectOf(w), (RECT{10, 20, 1029, 579}));
  EXPECT_TRUE(Of(WM_MOVE).empty());
  // With the handler gone the next resize takes effect as asked. The log is not cleared here, so
  // the count of one WM_SIZE below also shows that the amended 5 x 5 request sent none.
  Recorder::handlers.clear();
  SetWindowPos(w, 0, 0, 0, 5, 6, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_EQ(Of(WM_SIZE).size(), 1u);
  EXPECT_EQ(Of(WM_SIZE)[0].lp, MAKELPARAM(5, 6));
}

TEST_F(PositionTest, DeferredBatchMovesAllWindowsInOneStep) {
  HWND panel = Top({100, 100, 200, 200});
  HWND app1 = Top({120, 120, 150, 150});
  HWND app2 = Top({160, 160, 190, 190});
  HWND windows[] = {panel, app1, app2};
  // Every window, when told it moved, sees all the others already moved.
  std::vector<std::vector<RECT>> seenAt;
  Recorder::any = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Records all three rectangles at the moment one window is told. If the windows moved one
    // after another, the first record would still show the others at their old places.
    if (m == WM_WINDOWPOSCHANGED) seenAt.push_back({RectOf(panel), RectOf(app1), RectOf(app2)});
    return std::nullopt;
  };
  Clear();
  // The count is a starting size for the batch and need not match the three entries added below.
  HDWP batch = BeginDeferWindowPos(5);
  for (HWND h : windows) {
    RECT r = RectOf(h);
    // The returned handle replaces the old one on each turn, because Win32 lets the call hand back
    // a different batch handle; a null one means the batch is lost.
    batch = DeferWindowPos(batch, h, 0, r.left + 7, r.top - 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(batch);
  }
  EXPECT_EQ(RectOf(panel), (RECT{100, 100, 200, 200})) << "nothing moves before the batch ends";
  EXPECT_TRUE(EndDeferWindowPos(batch));
  // Each window moves 7 right and 3 up: the panel's (100, 100) becomes (107, 97), and its right
  // and bottom edges go from 200 to 207 and 197.
  std::vector<RECT> expected{{107, 97, 207, 197}, {127, 117, 157, 147}, {167, 157, 197, 187}};
  ASSERT_EQ(seenAt.size(), 3u);
  for (const auto& s : seenAt) EXPECT_EQ(s, expected);
  // All announcements come before all reports.
  auto order = Seen({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED});
  // Three windows with two messages each make six; the loop then checks that the first three are
  // the announcements.
  ASSERT_EQ(order.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(order[std::size_t(i)].second, WM_WINDOWPOSCHANGING);
  EXPECT_FALSE(EndDeferWindowPos(batch)) << "a batch ends once";
}

TEST_F(PositionTest, DeferringABadWindowGivesUpTheBatch) {
  HWND a = Top({0, 0, 10, 10});
  HDWP batch = BeginDeferWindowPos(2);
  batch = DeferWindowPos(batch, a, 0, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  HDWP failed = DeferWindowPos(batch, HWND(0xDEAD0u), 0, 1, 1, 0, 0, SWP_NOSIZE);
  EXPECT_FALSE(failed);
  // The failed call ended the whole batch, so even the handle from before it is dead, and the
  // valid entry for a is not applied.
  EXPECT_FALSE(EndDeferWindowPos(batch));
  EXPECT_EQ(RectOf(a), (RECT{0, 0, 10, 10}));
  EXPECT_FALSE(DeferWindowPos(0, a, 0, 1, 1, 0, 0, 0));
  EXPECT_FALSE(BeginDeferWindowPos(-1));
}

TEST_F(PositionTest, TwoEntriesForOneWindowMerge) {
  HWND a = Top({0, 0, 10, 10});
  HDWP batch = BeginDeferWindowPos(2);
  batch = DeferWindowPos(batch, a, 0, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The first entry carries only a position and this one only a size. Merged they give (50, 60) to
  // (50 + 20, 60 + 30) = (70, 90); if the second replaced the first, the window would stay at (0,
  // 0).
  batch = DeferWindowPos(batch, a, 0, 0, 0, 20, 30, SWP_NOMOVE | SWP_NOZORDER);
  EndDeferWindowPos(batch);
  EXPECT_EQ(RectOf(a), (RECT{50, 60, 70, 90}));
}

TEST_F(PositionTest, ZOrderFollowsInsertAfterWithTopmostBandAndOwnedWindowsAboveOwners) {
  HWND a = Top({0, 0, 10, 10}, WS_POPUP | WS_VISIBLE);
  HWND b = Top({0, 0, 10, 10}, WS_POPUP | WS_VISIBLE);
  HWND c = Top({0, 0, 10, 10}, WS_POPUP | WS_VISIBLE);
  using V = std::vector<HWND>;
  // A new window goes on top of the earlier ones, so the order is the reverse of creation.
  EXPECT_EQ(TopLevelZOrder(), (V{c, b, a}));
  // SWP_NOACTIVATE keeps activation out of these calls, so the order checked comes from the
  // insert-after argument alone.
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopLevelZOrder(), (V{b, a, c}));
  // The insert-after window is the one that ends up directly above: c lands just below b.
  SetWindowPos(c, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopLevelZOrder(), (V{b, c, a}));
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopLevelZOrder(), (V{a, b, c}));
  EXPECT_NE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopLevelZOrder(), (V{a, c, b})) << "HWND_TOP stays below topmost windows";
  // An owned window stays above its owner when the owner is raised.
  HWND owned = Top({0, 0, 5, 5}, WS_POPUP | WS_VISIBLE, 0, b);
  // Before this call the order is a, owned, c, b. Raising b lifts owned with it, and both stop
  // below the topmost a.
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopLevelZOrder(), (V{a, owned, b, c}));
  // An owned window cannot sink below its owner, so the request changes nothing, and b is not
  // dragged down either.
  SetWindowPos(owned, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopLevelZOrder(), (V{a, owned, b, c}));
  // Leaving the topmost band puts a at the head of the normal windows. The order looks the same as
  // before, so the style bit is what shows the change.
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(TopLevelZOrder(), (V{a, owned, b, c}));
  EXPECT_EQ(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(PositionTest, ChildZOrderAndSiblingWalk) {
  HWND top = Top({0, 0, 100, 100});
  HWND c1 = Child(top, {0, 0, 10, 10});
  HWND c2 = Child(top, {0, 0, 10, 10});
  HWND c3 = Child(top, {0, 0, 10, 10});
  // GW_CHILD gives the topmost child, which is the one created last.
  EXPECT_EQ(GetWindow(top, GW_CHILD), c3);
  SetWindowPos(c3, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c3);
  EXPECT_FALSE(GetWindow(c3, GW_HWNDNEXT));
  EXPECT_EQ(GetWindow(c3, GW_HWNDPREV), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDLAST), c3);
  // All three children cover the same square, so the hit goes to the highest one, now c2.
  EXPECT_EQ(WindowFromPoint({5, 5}), c2);
}

TEST_F(PositionTest, ShowWindowReportsThePreviousVisibilityAndActivates) {
  HWND a = Top({0, 0, 10, 10}, WS_POPUP);
  HWND b = Top({0, 0, 10, 10}, WS_POPUP);
  // The result is the earlier visibility, not success: false on the first call because a was
  // hidden, true on the second.
  EXPECT_FALSE(ShowWindow(a, SW_SHOW));
  EXPECT_TRUE(ShowWindow(a, SW_SHOW));
  EXPECT_EQ(GetActiveWindow(), a);
  // This also leaves b visible but inactive, which makes it the window to take over when a is
  // hidden below.
  ShowWindow(b, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(b));
  EXPECT_EQ(GetActiveWindow(), a) << "SW_SHOWNA does not activate";
  Clear();
  EXPECT_TRUE(ShowWindow(a, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_EQ(GetActiveWindow(), b) << "hiding the active window activates the next one";
  EXPECT_EQ(Of(WM_SHOWWINDOW).at(0).wp, WPARAM(FALSE));
  EXPECT_FALSE(ShowWindow(a, SW_HIDE));
}

TEST_F(PositionTest, VisibilityOfAChildNeedsItsAncestors) {
  HWND top = Top({0, 0, 10, 10}, WS_POPUP);
  HWND c = Child(top, {0, 0, 5, 5});
  EXPECT_FALSE(IsWindowVisible(c));
  // The child has its own WS_VISIBLE bit all along. IsWindowVisible also asks the ancestors, so
  // showing the top window alone changes its answer.
  EXPECT_NE(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE, 0);
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(c));
}

TEST_F(PositionTest, MinimizeHidesOwnedWindowsAndRestoreBringsThemBack) {
  HWND panel = Top({0, 0, 100, 100});
  HWND app = Top({10, 10, 50, 50}, WS_POPUP | WS_VISIBLE, 0, panel);
  // Created without WS_VISIBLE, so it was hidden before the minimize and must stay hidden after
  // the restore.
  HWND hiddenApp = Top({10, 10, 50, 50}, WS_POPUP, 0, panel);
  // Makes the panel active beforehand, so that losing activation on minimize and regaining it on
  // restore can both be seen.
  SetActiveWindow(panel);
  Clear();
  // Minimize and restore through the system command, as a caption button would.
  SendMessageW(panel, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(panel));
  EXPECT_FALSE(IsWindowVisible(panel)) << "a minimized window shows nowhere";
  EXPECT_FALSE(IsWindowVisible(app));
  EXPECT_NE(GetActiveWindow(), panel);
  auto sizes = Of(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wp, WPARAM(SIZE_MINIMIZED));
  SendMessageW(panel, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(panel));
  EXPECT_TRUE(IsWindowVisible(panel));
  EXPECT_TRUE(IsWindowVisible(app));
  EXPECT_FALSE(IsWindowVisible(hiddenApp)) << "only windows the minimize hid come back";
  EXPECT_EQ(GetActiveWindow(), panel);
  EXPECT_EQ(RectOf(panel), (RECT{0, 0, 100, 100}));
}

TEST_F(PositionTest, SetWindowPosActivatesOnlyWhenAskedTo) {
  HWND a = Top({0, 0, 10, 10});
  HWND b = Top({0, 0, 10, 10});
  ASSERT_EQ(GetActiveWindow(), b);
  // SWP_NOACTIVATE is not passed here, yet nothing is activated because SWP_NOZORDER leaves the
  // order alone. The next call drops that flag, and a becomes active.
  SetWindowPos(a, 0, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(GetActiveWindow(), b) << "a plain move activates nothing";
  SetWindowPos(a, HWND_TOP, 5, 5, 0, 0, SWP_NOSIZE);
  EXPECT_EQ(GetActiveWindow(), a);
  auto acts = Of(WM_ACTIVATE);
  ASSERT_GE(acts.size(), 2u);
  // The log still holds activations from creation, so only the last two are checked: b loses
  // activation first, then a gains it.
  EXPECT_EQ(acts[acts.size() - 2].hwnd, b);
  EXPECT_EQ(LOWORD(acts[acts.size() - 2].wp), WA_INACTIVE);
  EXPECT_EQ(acts.back().hwnd, a);
}

TEST_F(PositionTest, WorkAreaAndScreenChangesReachTopLevelWindowsOnly) {
  HWND top = Top({0, 0, 10, 10});
  HWND child = Child(top, {0, 0, 5, 5});
  HWND hidden = Top({0, 0, 10, 10}, WS_POPUP);
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, (RECT{0, 0, 1920, 1080}));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  Clear();
  headless::SetScreen({1280, 1024}, {0, 0, 1280, 984});
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work, (RECT{0, 0, 1280, 984}));
  auto seen = Seen({WM_DISPLAYCHANGE, WM_SETTINGCHANGE});
  // One message reaches every top-level window before the next message starts, from the top of the
  // z-order down. The hidden window, created last, comes first, and the child is absent.
  std::vector<std::pair<HWND, UINT>> expected{
      {hidden, WM_DISPLAYCHANGE}, {top, WM_DISPLAYCHANGE}, {hidden, WM_SETTINGCHANGE}, {top, WM_SETTINGCHANGE}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Of(WM_DISPLAYCHANGE)[0].lp, MAKELPARAM(1280, 1024));
  EXPECT_EQ(Of(WM_SETTINGCHANGE)[0].wp, WPARAM(SPI_SETWORKAREA));
  Clear();
  // Same screen size, different work area: only WM_SETTINGCHANGE goes out, once each to top and
  // hidden.
  headless::SetScreen({1280, 1024}, {0, 0, 1280, 1000});
  EXPECT_TRUE(Of(WM_DISPLAYCHANGE).empty()) << "only what changed is announced";
  EXPECT_EQ(Of(WM_SETTINGCHANGE).size(), 2u);
  (void)child;
}

TEST_F(PositionTest, ConfiguredScreenAndWorkArea) {
  headless::Config config;
  config.screen = {1000, 500};
  // The work area is set apart from the screen size, so a 500-high screen can leave 460 for
  // windows.
  config.workArea = {0, 0, 1000, 460};
  headless::Reset(config);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work, (RECT{0, 0, 1000, 460}));
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 500);
}

}  // namespace
}  // namespace winsys_test
