// Mouse routing, capture, hover and geometry of windowless widget trees.
#include "gui/widgets/GsWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gs {
namespace {

using vcl::mbLeft;
using vcl::mbRight;
using vcl::ssLeft;
using vcl::TShiftState;

using Log = std::vector<std::string>;

// A widget that writes every hook call into a shared log as "<name>.<hook>".
class Probe : public GsWidget {
 public:
  // The log is borrowed and must outlive the probe, whose destructor still writes to it.
  Probe(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
  // Runs before the GsWidget destructor, so a parent's entry comes ahead of those of the children
  // that the base class destroys.
  ~Probe() override { Note("destroyed"); }
  // The last coordinates received, as "x,y" in the widget's own space.
  std::string lastMove;

 protected:
  void DoMouseMove(TShiftState, int x, int y) override {
    lastMove = std::to_string(x) + "," + std::to_string(y);
    Note("move");
  }
  void DoMouseDown(vcl::TMouseButton, TShiftState, int, int) override { Note("down"); }
  void DoMouseUp(vcl::TMouseButton, TShiftState, int, int) override { Note("up"); }
  void DoMouseEnter() override { Note("enter"); }
  void DoMouseLeave() override { Note("leave"); }
  void DoClick() override { Note("click"); }

 private:
  void Note(const char* what) { m_log->push_back(m_name + "." + what); }
  std::string m_name;
  Log* m_log;
};

// A root 100 x 100 with two overlapping children: A (10..50) added first, B
// (30..70) added last, both 10..40 high.
class TreeTest : public ::testing::Test {
 protected:
  // SetBounds takes left, top, width and height, so A spans x 10 to 50 and B 30 to 70, and they
  // share 30 to 50. The order of the SetParent calls fixes the child order that the overlap tests
  // rely on.
  TreeTest() {
    root = new Probe("root", &log);
    root->SetBounds(0, 0, 100, 100);
    a = new Probe("A", &log);
    a->SetBounds(10, 10, 40, 30);
    a->SetParent(root);
    b = new Probe("B", &log);
    b->SetBounds(30, 10, 40, 30);
    b->SetParent(root);
  }
  // Children belong to their parent, so only the root is deleted. A test that deletes the root
  // itself sets it to null, which makes this a no-op.
  ~TreeTest() override { delete root; }

  // Ignores order and repeats. Tests that care about order compare the whole log instead.
  bool Has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
  int Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }

  Log log;
  Probe* root;
  Probe* a;
  Probe* b;
};

TEST_F(TreeTest, LaterChildTakesTheMouseWhereChildrenOverlap) {
  root->HandleMouseMove({}, 35, 20);  // inside both
  EXPECT_TRUE(Has("B.move"));
  EXPECT_FALSE(Has("A.move"));
  // 35 - 30 and 20 - 10: the parent subtracts the child's left and top before passing the point
  // on.
  EXPECT_EQ(b->lastMove, "5,10");  // in B's own coordinates
  EXPECT_EQ(root->ChildAt(35, 20), b);
  EXPECT_EQ(root->ChildAt(15, 20), a);
  EXPECT_EQ(root->ChildAt(90, 90), nullptr);
}

TEST_F(TreeTest, DisabledOrHiddenChildrenAreNeverTargets) {
  struct Case {
    bool hide;
    bool disable;
  };
  // One condition at a time, so each is shown to be enough by itself.
  for (Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.hide ? "hidden" : "disabled");
    log.clear();
    b->SetVisible(!c.hide);
    b->SetEnabled(!c.disable);
    root->HandleMouseMove({}, 35, 20);
    EXPECT_TRUE(Has("A.move"));
    EXPECT_FALSE(Has("B.move"));
    // The press skips B as the move did and lands on A beneath it, which then takes the capture.
    root->HandleMouseDown(mbLeft, {ssLeft}, 35, 20);
    EXPECT_EQ(root->Capture(), a);
    // Ends the capture, or the next pass would send its moves to A whatever the state of B.
    root->HandleMouseUp(mbLeft, {}, 35, 20);
    b->SetVisible(true);
    b->SetEnabled(true);
  }
}

TEST_F(TreeTest, DisabledOrHiddenWidgetIgnoresRoutedInput) {
  for (bool hide : {true, false}) {
    log.clear();
    if (hide)
      a->SetVisible(false);
    else
      a->SetEnabled(false);
    // Call the child directly, as its parent would.
    a->HandleMouseMove({}, 15, 15);
    a->HandleMouseDown(mbLeft, {ssLeft}, 15, 15);
    a->HandleMouseUp(mbLeft, {}, 15, 15);
    // The widget checks its own state and does not count on the parent having filtered the input.
    // No hook runs, and hover is not set either.
    EXPECT_TRUE(log.empty()) << (hide ? "hidden" : "disabled");
    EXPECT_FALSE(a->MouseOver());
    a->SetVisible(true);
    a->SetEnabled(true);
  }
}

TEST_F(TreeTest, CaptureKeepsMovesOnThePressedChildWhileTheLeftButtonIsHeld) {
  // Puts the hover on A first. Without it there would be no A.leave to see once the capture is
  // gone.
  root->HandleMouseMove({}, 15, 20);
  root->HandleMouseDown(mbLeft, {ssLeft}, 15, 20);
  EXPECT_EQ(root->Capture(), a);
  EXPECT_EQ(a->Capture(), a);

  // Drag onto B only: A keeps the moves, B is told to leave (it never entered).
  log.clear();
  // x 65 lies in B (30 to 70) and beyond A (10 to 50), so position alone would choose B.
  root->HandleMouseMove({ssLeft}, 65, 20);
  EXPECT_TRUE(Has("A.move"));
  EXPECT_FALSE(Has("B.move"));
  EXPECT_FALSE(b->MouseOver());
  // 65 - 10 and 20 - 10. Captured coordinates may lie outside the widget, here past A's width of
  // 40.
  EXPECT_EQ(a->lastMove, "55,10");

  // Without the left button the capture goes and B is chosen by position.
  log.clear();
  // The missing ssLeft is what ends the capture: no button release was ever delivered.
  root->HandleMouseMove({}, 65, 20);
  EXPECT_EQ(root->Capture(), nullptr);
  EXPECT_EQ(a->Capture(), nullptr);
  EXPECT_TRUE(Has("B.move"));
  EXPECT_TRUE(Has("A.leave"));
  EXPECT_TRUE(b->MouseOver());
  EXPECT_FALSE(a->MouseOver());
}

TEST_F(TreeTest, ClickNeedsALeftReleaseOnTheCapturingWidget) {
  struct Case {
    const char* name;
    vcl::TMouseButton release;
    int releaseX;  // where the release happens
    int clicks;
    bool captureKept;
  };
  // x 90 is outside A and still clicks, because the capture decides and not the position. A right
  // release neither clicks nor ends the capture taken by the left press.
  const Case cases[] = {
      {"left inside", mbLeft, 15, 1, false},
      {"left outside the widget", mbLeft, 90, 1, false},
      {"right release", mbRight, 15, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    root->HandleMouseDown(mbLeft, {ssLeft}, 15, 20);
    root->HandleMouseUp(c.release, {ssLeft}, c.releaseX, 20);
    EXPECT_EQ(Count("A.click"), c.clicks);
    EXPECT_EQ(root->Capture() == a, c.captureKept);
    EXPECT_EQ(a->HasCapture(), c.captureKept);
    // The right release leaves A capturing, so the capture is dropped by hand to give each row the
    // same start.
    root->SetCapture(nullptr);
  }
}

TEST_F(TreeTest, PressOnEmptySpaceCapturesTheParentItself) {
  // A parent that holds the capture itself names no capturing child, so a
  // release over a child goes to that child and the parent gets no click.
  struct Case {
    int releaseX;
    bool rootClick;
    bool childUp;
  };
  // At y 20, x 95 is over no child and x 15 is over A.
  for (Case c : {Case{95, true, false}, Case{15, false, true}}) {
    SCOPED_TRACE(c.releaseX);
    log.clear();
    root->HandleMouseDown(mbLeft, {ssLeft}, 90, 90);
    EXPECT_EQ(root->Capture(), root);
    // Capture() names the root itself, while CaptureChild() names a child only. That null is why
    // the release is routed by position.
    EXPECT_EQ(root->CaptureChild(), nullptr);
    root->HandleMouseUp(mbLeft, {}, c.releaseX, 20);
    EXPECT_EQ(Has("root.click"), c.rootClick);
    EXPECT_EQ(Has("A.up"), c.childUp);
    // A receives the release but never captured the press, so it gets no click.
    EXPECT_FALSE(Has("A.click"));
    EXPECT_EQ(root->Capture(), nullptr);
  }
}

TEST_F(TreeTest, ReleasingTheRootCaptureReleasesTheWholeChain) {
  auto* inner = new Probe("inner", &log);
  inner->SetBounds(0, 0, 10, 10);
  inner->SetParent(a);
  // (12, 12) is (2, 2) inside A, which falls in inner's 10 x 10 square. Each level of the tree
  // therefore records a capture of its own.
  root->HandleMouseDown(mbLeft, {ssLeft}, 12, 12);
  ASSERT_EQ(root->Capture(), a);
  ASSERT_EQ(a->Capture(), inner);
  ASSERT_EQ(inner->Capture(), inner);
  // Called on the root alone. A widget left capturing further down would go on claiming later
  // moves.
  root->SetCapture(nullptr);
  EXPECT_EQ(a->Capture(), nullptr);
  EXPECT_EQ(inner->Capture(), nullptr);
}

TEST_F(TreeTest, LeaveClearsHoverAndCaptureDownTheTree) {
  root->HandleMouseMove({}, 15, 20);
  root->HandleMouseDown(mbLeft, {ssLeft}, 15, 20);
  ASSERT_TRUE(root->MouseOver());
  ASSERT_TRUE(a->MouseOver());
  log.clear();
  root->HandleMouseLeave();
  // The child leaves before its parent. Comparing the whole log also shows that B, never entered,
  // is told nothing.
  EXPECT_EQ(log, (Log{"A.leave", "root.leave"}));
  EXPECT_FALSE(a->MouseOver());
  EXPECT_EQ(root->Capture(), nullptr);
  EXPECT_EQ(a->Capture(), nullptr);
}

TEST_F(TreeTest, EnterFiresOncePerHover) {
  int enters = 0;
  struct Counter {
    int* n;
    void Hit(GsWidget*) { ++*n; }
  } counter{&enters};
  root->OnMouseEnter = vcl::Bind<&Counter::Hit>(&counter);
  // Both points are outside A and B, so the root alone is concerned. The second move finds it
  // already hovered and stays silent until a leave resets that.
  root->HandleMouseMove({}, 5, 5);
  root->HandleMouseMove({}, 6, 5);
  EXPECT_EQ(enters, 1);
  root->HandleMouseLeave();
  root->HandleMouseMove({}, 6, 5);
  EXPECT_EQ(enters, 2);
}

TEST_F(TreeTest, CompoundWidgetsShareEnabledStateAndSeeChildInput) {
  // Without wsCompound the children keep their own state.
  root->SetEnabled(false);
  EXPECT_TRUE(a->Enabled());
  root->SetEnabled(true);

  // Adds wsCompound to the style already set instead of replacing it.
  root->SetWidgetStyle(root->WidgetStyle() + GsWidgetStyle(wsCompound));
  root->SetEnabled(false);
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(b->Enabled());
  root->SetEnabled(true);
  EXPECT_TRUE(a->Enabled());

  log.clear();
  root->HandleMouseDown(mbLeft, {ssLeft}, 15, 20);
  // The child handles the press first and the compound parent sees the same press afterwards.
  EXPECT_EQ(log, (Log{"A.down", "root.down"}));
}

TEST_F(TreeTest, DestroyingTheRootDestroysChildrenInListOrder) {
  delete root;
  // Keeps the fixture's destructor from deleting the root a second time.
  root = nullptr;
  EXPECT_EQ(log, (Log{"root.destroyed", "A.destroyed", "B.destroyed"}));
}

TEST_F(TreeTest, ReparentingMovesTheWidgetToTheEndOfTheNewList) {
  b->SetParent(a);
  // B has left the root's list, so one child remains there. Listed under both parents it would be
  // destroyed twice.
  EXPECT_EQ(root->ChildCount(), 1);
  ASSERT_EQ(a->ChildCount(), 1);
  EXPECT_EQ(a->Child(0), b);
  b->SetParent(nullptr);
  EXPECT_EQ(a->ChildCount(), 0);
  // Without a parent no other widget destroys B, so the test has to.
  delete b;
}

// ---- geometry ---------------------------------------------------------------

class SizeProbe : public GsWidget {
 public:
  int resizes = 0;
  bool refuseResize = false;
  int autoWidth = -1;  // CanAutoSize proposes this width when >= 0
  // Binds the probe to its own event, so every OnResize raises resizes by one.
  SizeProbe() { OnResize = vcl::Bind<&SizeProbe::Resized>(this); }

 protected:
  bool CanResize(int&, int&) override { return !refuseResize; }
  // Always accepts, and changes the width only when a test has set autoWidth.
  bool CanAutoSize(int& w, int&) override {
    if (autoWidth >= 0) w = autoWidth;
    return true;
  }

 private:
  void Resized(GsWidget*) { ++resizes; }
};

TEST(WidgetGeometry, ResizeFiresOnlyOnARealSizeChange) {
  SizeProbe w;
  w.SetBounds(0, 0, 100, 20);
  // The first bounds already count as one resize, which is the baseline for the checks below.
  EXPECT_EQ(w.resizes, 1);
  w.SetBounds(5, 5, 100, 20);  // moved, same size
  w.SetLeft(40);
  w.SetTop(40);
  EXPECT_EQ(w.resizes, 1);
  EXPECT_EQ(w.Left(), 40);
  w.SetWidth(60);
  EXPECT_EQ(w.resizes, 2);
}

// The content size keeps the largest value seen for each side separately: after 100 x 20, 50 x 10
// and 120 x 5 it is 120 x 20, a size the widget never had.
TEST(WidgetGeometry, ContentSizeNeverShrinks) {
  SizeProbe w;
  w.SetBounds(0, 0, 100, 20);
  w.SetBounds(0, 0, 50, 10);
  EXPECT_EQ(w.Width(), 50);
  EXPECT_EQ(w.ContentWidth(), 100);
  EXPECT_EQ(w.ContentHeight(), 20);
  w.SetBounds(0, 0, 120, 5);
  EXPECT_EQ(w.ContentWidth(), 120);
  EXPECT_EQ(w.ContentHeight(), 20);
}

TEST(WidgetGeometry, RefusedResizeChangesNothing) {
  SizeProbe w;
  w.SetBounds(1, 2, 30, 40);
  w.refuseResize = true;
  w.SetBounds(9, 9, 70, 80);
  // The refusal covers the whole SetBounds call. The position stays at 1 too, although only the
  // size was up for approval.
  EXPECT_EQ(w.Left(), 1);
  EXPECT_EQ(w.Width(), 30);
  EXPECT_EQ(w.resizes, 1);
}

TEST(WidgetGeometry, AutoSizeProposalThatDiffersFallsBackToCanResize) {
  // CanAutoSize proposes another width; CanResize then accepts the proposal.
  SizeProbe w;
  w.autoWidth = 77;
  w.SetBounds(0, 0, 30, 40);
  EXPECT_EQ(w.Width(), 77);
  // With auto size off the proposal of 77 is no longer used, and the requested 30 stands.
  w.SetAutoSize(false);
  w.SetBounds(0, 0, 30, 40);
  EXPECT_EQ(w.Width(), 30);
}

TEST(WidgetGeometry, PlainHitTestIsTheHalfOpenRectangle) {
  GsWidget w;
  w.SetBounds(10, 20, 5, 4);
  EXPECT_TRUE(w.HitTest(10, 20));
  // The last point inside: 10 + 5 = 15 and 20 + 4 = 24 are already outside.
  EXPECT_TRUE(w.HitTest(14, 23));
  EXPECT_FALSE(w.HitTest(15, 23));
  EXPECT_FALSE(w.HitTest(14, 24));
  EXPECT_FALSE(w.HitTest(9, 20));
}

}  // namespace
}  // namespace gs

// ---- painting -------------------------------------------------------------------

namespace gs {
namespace {

// Fills a rectangle larger than itself by 5 pixels on every side, so that
// clipping to its own rectangle shows.
class Swatch : public GsWidget {
 public:
  explicit Swatch(win::COLORREF color, int* paints = nullptr) : m_color(color), m_paints(paints) {}

 protected:
  void Paint(vcl::TBitmap* target, const vcl::TRect& rect) override {
    if (m_paints) ++*m_paints;
    const win::HBRUSH brush = win::CreateSolidBrushAlpha(m_color, 255);
    // The overdraw is deliberate. If a widget were not clipped to its own rectangle, its colour
    // would show up to 5 pixels beyond it.
    const win::RECT r{rect.Left - 5, rect.Top - 5, rect.Right + 5, rect.Bottom + 5};
    win::FillRect(target->Canvas()->Handle(), &r, brush);
    // The brush is created on each paint, so it has to be released here once the fill is done.
    win::DeleteObject(brush);
  }

 private:
  win::COLORREF m_color;
  int* m_paints;
};

// Works for 32-bit bitmaps only: four bytes per pixel in the order blue, green, red, alpha. Alpha
// is dropped, so the result compares directly with a 0x00BBGGRR colour.
win::COLORREF At(vcl::TBitmap* b, int x, int y) {
  const auto* row = static_cast<const win::BYTE*>(b->ScanLine(y));
  return win::RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
}

// The parameter selects buffered painting. Every test runs both ways and expects the same pixels
// from each.
class PaintTest : public ::testing::TestWithParam<bool> {
 protected:
  PaintTest() {
    target.SetPixelFormat(vcl::pf32bit);
    target.SetSize(100, 60);
    root = new Swatch(0x000080);  // dark red
    // On the target the root covers x 10 to 70 and y 10 to 50. Child bounds are relative to it, so
    // A covers x 15 to 35 and B 25 to 45, both at y 15 to 35.
    root->SetBounds(10, 10, 60, 40);
    a = new Swatch(0x00FF00);
    a->SetBounds(5, 5, 20, 20);
    a->SetParent(root);
    b = new Swatch(0xFF0000);
    b->SetBounds(15, 5, 20, 20);
    b->SetParent(root);
    if (GetParam()) root->SetWidgetStyle(root->WidgetStyle() + GsWidgetStyle(wsBuffered));
  }
  ~PaintTest() override { delete root; }

  vcl::TBitmap target;
  Swatch* root;
  Swatch* a;
  Swatch* b;
};

TEST_P(PaintTest, ChildrenPaintInOrderClippedToTheirRectangles) {
  root->Draw(&target);
  struct Case {
    int x, y;
    win::COLORREF color;
  };
  // (12, 12) lies in the 5 pixels A paints beyond its edge at 15, and (47, 16) in those B paints
  // beyond 45. Both must show the root's colour.
  const Case cases[] = {
      {5, 5, 0x000000},    // outside the root: untouched
      {10, 10, 0x000080},  // the root
      {16, 16, 0x00FF00},  // A only
      {28, 16, 0xFF0000},  // where A and B overlap: B, added later
      {12, 12, 0x000080},  // A's overdraw is clipped away
      {69, 49, 0x000080},  // the root's last pixel
      {70, 50, 0x000000},  // the root's overdraw is clipped away
      {47, 16, 0x000080},  // right of B
  };
  for (const Case& c : cases) EXPECT_EQ(At(&target, c.x, c.y), c.color) << c.x << "," << c.y;
  // The target's viewport origin and clip are as they were.
  win::POINT o{-1, -1};
  // The point starts at -1, -1, so a call that wrote nothing could not pass for an origin of 0, 0.
  win::GetViewportOrgEx(target.Canvas()->Handle(), &o);
  EXPECT_EQ(o, (win::POINT{0, 0}));
  const win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn needs an existing region to fill, and returns 0 when the device context has no clip
  // region, as was the case before Draw.
  EXPECT_EQ(win::GetClipRgn(target.Canvas()->Handle(), rgn), 0);
  win::DeleteObject(rgn);
}

TEST_P(PaintTest, AnOuterClipAndOriginAreHonouredAndRestored) {
  const win::HDC dc = target.Canvas()->Handle();
  win::SetViewportOrgEx(dc, 20, 0, nullptr);
  // The rectangle is in logical coordinates, which the origin of 20 shifts to device x 20 to 50.
  // The root, at 10 + 20 = 30, is cut off at 50 instead of reaching 90.
  win::IntersectClipRect(dc, 0, 0, 30, 60);  // device x 20..50
  root->Draw(&target);
  EXPECT_EQ(At(&target, 31, 15), 0x000080u);  // root at device x 30
  EXPECT_EQ(At(&target, 49, 47), 0x000080u);
  EXPECT_EQ(At(&target, 50, 47), 0x000000u);  // outside the outer clip
  win::POINT o{};
  win::GetViewportOrgEx(dc, &o);
  EXPECT_EQ(o, (win::POINT{20, 0}));
  win::RECT box{};
  win::GetClipBox(dc, &box);
  // GetClipBox answers in logical coordinates, so the box matches the rectangle given above and
  // not its device position.
  EXPECT_EQ(box, (win::RECT{0, 0, 30, 60}));
}

TEST_P(PaintTest, HiddenWidgetsPaintNothingAndFireNoPaintEvent) {
  int painted = 0;
  struct Counter {
    int* n;
    void Hit(GsWidget*) { ++*n; }
  } counter{&painted};
  b->OnPaint = vcl::Bind<&Counter::Hit>(&counter);
  b->SetVisible(false);
  root->Draw(&target);
  EXPECT_EQ(painted, 0);
  // With B hidden, the pixel where the two overlap shows A.
  EXPECT_EQ(At(&target, 28, 16), 0x00FF00u);
  b->SetVisible(true);
  root->Draw(&target);
  EXPECT_EQ(painted, 1);
}

// The generator names each run Direct or Buffered in place of a bare index.
INSTANTIATE_TEST_SUITE_P(DirectAndBuffered, PaintTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Buffered" : "Direct"; });

}  // namespace
}  // namespace gs
