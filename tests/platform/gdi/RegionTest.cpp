// Regions: combination, queries and building from many rectangles.
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace win;

namespace {

// Asks twice: without a buffer the call only returns the number of rectangles, which sizes the
// vector that the second call fills.
std::vector<RECT> RectsOf(HRGN rgn) {
  std::vector<RECT> rects(GetRegionRects(rgn, nullptr, 0));
  GetRegionRects(rgn, rects.data(), rects.size());
  return rects;
}

}  // namespace

TEST(GdiRegion, CombineModes) {
  // The complexity is SIMPLEREGION for one rectangle and COMPLEXREGION for more. The rectangles
  // are compared in order, so the two parts that RGN_XOR leaves on either side of the overlap must
  // come left to right.
  struct Case {
    int mode;
    int complexity;
    std::vector<RECT> rects;
  };
  // a = (0,0,10,10), b = (5,0,15,10): side by side, overlapping by 5.
  const Case cases[] = {
      {RGN_OR, SIMPLEREGION, {{0, 0, 15, 10}}},   {RGN_AND, SIMPLEREGION, {{5, 0, 10, 10}}},
      {RGN_DIFF, SIMPLEREGION, {{0, 0, 5, 10}}},  {RGN_XOR, COMPLEXREGION, {{0, 0, 5, 10}, {10, 0, 15, 10}}},
      {RGN_COPY, SIMPLEREGION, {{0, 0, 10, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 0, 15, 10), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.complexity);
    EXPECT_EQ(RectsOf(out), c.rects);
    DeleteObject(a), DeleteObject(b), DeleteObject(out);
  }
}

TEST(GdiRegion, QueriesAndEdits) {
  HRGN r = CreateRectRgn(10, 20, 0, 0);  // corners in any order
  RECT box;
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 10, 20}));
  EXPECT_TRUE(PtInRegion(r, 0, 0));
  EXPECT_TRUE(PtInRegion(r, 9, 19));
  EXPECT_FALSE(PtInRegion(r, 10, 5)) << "right edge exclusive";
  RECT partly{8, 8, 30, 30}, outside{10, 0, 20, 5};
  EXPECT_TRUE(RectInRegion(r, &partly));
  // The rectangle starts at x = 10, where the region ends. Touching edges share no pixel and so do
  // not count as an overlap.
  EXPECT_FALSE(RectInRegion(r, &outside));
  EXPECT_EQ(OffsetRgn(r, 5, -5), SIMPLEREGION);
  GetRgnBox(r, &box);
  EXPECT_EQ(box, (RECT{5, -5, 15, 15}));
  // Equal corners make the region empty, but the handle stays valid and can be used further.
  EXPECT_TRUE(SetRectRgn(r, 0, 0, 0, 0));
  EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
  EXPECT_EQ(box, RECT{});
  EXPECT_FALSE(PtInRegion(r, 0, 0));
  // The second source names no region, so the call reports ERROR.
  EXPECT_EQ(CombineRgn(r, r, HRGN(99999), RGN_OR), ERROR);
  DeleteObject(r);
}

TEST(GdiRegion, FromRectsEqualsOneByOneUnions) {
  // A fixed seed, and draws in a fixed order, give the same rectangles in each run, so a failing
  // round can be repeated.
  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    std::vector<RECT> rects;
    // Between 0 and 59 rectangles, so an empty list may turn up too.
    int n = int(rng() % 60);
    for (int i = 0; i < n; ++i) {
      int x = int(rng() % 100) - 20, y = int(rng() % 100) - 20;
      // Some empty and inverted rectangles among them.
      rects.push_back(RECT{x, y, x + int(rng() % 30) - 3, y + int(rng() % 30) - 3});
    }
    HRGN built = CreateRegionFromRects(rects.data(), rects.size());
    HRGN step = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
      HRGN one = CreateRectRgnIndirect(&r);
      // The target is also a source here, so the call must finish reading step before it replaces
      // it. Whatever one inverted rectangle adds on this path, the bulk builder must add as well.
      CombineRgn(step, step, one, RGN_OR);
      DeleteObject(one);
    }
    EXPECT_TRUE(EqualRgn(built, step)) << "round " << round;
    // Stricter than the same area: both ways must also cut it into the same rectangles in the same
    // order.
    EXPECT_EQ(RectsOf(built), RectsOf(step));
    DeleteObject(built), DeleteObject(step);
  }
  HRGN none = CreateRegionFromRects(nullptr, 0);
  RECT box;
  EXPECT_EQ(GetRgnBox(none, &box), NULLREGION);
  DeleteObject(none);
}

TEST(GdiRegion, ClipModesOnADc) {
  HBITMAP bmp = CreateDIBitmap32(10, 10, 32);
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, bmp);
  HRGN left = CreateRectRgn(0, 0, 5, 10), top = CreateRectRgn(0, 0, 10, 5);
  EXPECT_EQ(SelectClipRgn(dc, left), SIMPLEREGION);
  // The two bars form an L, which takes two rectangles. Taking the top bar away again leaves only
  // the lower part of the left one, (0,5)-(5,10).
  EXPECT_EQ(ExtSelectClipRgn(dc, top, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(ExtSelectClipRgn(dc, top, RGN_DIFF), SIMPLEREGION);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, got), 1);
  EXPECT_EQ(RectsOf(got), (std::vector<RECT>{{0, 5, 5, 10}}));
  // For a region the return value is the complexity of the new clip, not a previous object to
  // select back later.
  EXPECT_EQ(SelectObject(dc, top), HGDIOBJ(HANDLE32(SIMPLEREGION))) << "selecting a region sets the clip";
  EXPECT_EQ(SelectClipRgn(dc, 0), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(dc, got), 0);
  // A null region means "no clip" only when it replaces the old clip; there is nothing to
  // intersect with, so RGN_AND fails.
  EXPECT_EQ(ExtSelectClipRgn(dc, 0, RGN_AND), ERROR);
  DeleteObject(left), DeleteObject(top), DeleteObject(got);
  // The DC goes first because its bitmap cannot be deleted while selected.
  DeleteDC(dc);
  DeleteObject(bmp);
}
