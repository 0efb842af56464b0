// Bitmaps, handles and device-context state.
#include "GdiTestUtil.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Objects.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace win;
using gditest::Canvas;

// The expected strides come from rounding each row up to a multiple of four bytes. Five pixels at
// 24 bits need 15 bytes and take 16, five at 8 bits take 8, and one pixel at 24 bits needs 3 and
// takes 4. The 0x0 case shows that an empty bitmap is still a real object with a handle.
TEST(GdiBitmap, CreatesTopDownRowsWithPaddedStride) {
  struct Case {
    int w, h, bpp, stride;
  };
  for (Case c : {Case{5, 3, 32, 20}, Case{5, 3, 24, 16}, Case{5, 3, 8, 8}, Case{0, 0, 32, 0}, Case{1, 7, 24, 4}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "@" << c.bpp);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBitmap32(c.w, c.h, c.bpp, &bits);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(GetObjectType(bmp), DWORD(OBJ_BITMAP));
    BITMAP bm;
    ASSERT_EQ(GetObject(bmp, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, c.w);
    EXPECT_EQ(bm.bmHeight, c.h);
    EXPECT_EQ(bm.bmBitsPixel, c.bpp);
    EXPECT_EQ(bm.bmWidthBytes, c.stride);
    EXPECT_EQ(bm.bmBits, bits);
    if (c.h > 0) {
      // Row 0 at the start of the memory is what makes the bitmap top-down; row y then lies y
      // strides further on. In the 5x3 case at 24 bits the last row starts at byte 32.
      EXPECT_EQ(BitmapRow(bmp, 0), bits);
      EXPECT_EQ(BitmapRow(bmp, c.h - 1), static_cast<BYTE*>(bits) + (c.h - 1) * c.stride);
      for (int i = 0; i < c.h * c.stride; ++i) ASSERT_EQ(static_cast<BYTE*>(bits)[i], 0) << "zero-filled";
    }
    // The valid rows are 0 to h - 1. For the 0x0 bitmap even row 0 is outside, so this line asks
    // for it and gets null.
    EXPECT_EQ(BitmapRow(bmp, c.h), nullptr);
    EXPECT_EQ(BitmapRow(bmp, -1), nullptr);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_EQ(GetObjectType(bmp), 0u);
  }
}

TEST(GdiBitmap, RefusesInvalidOrHugeSizes) {
  EXPECT_FALSE(CreateDIBitmap32(-1, 5, 32));
  EXPECT_FALSE(CreateDIBitmap32(5, -1, 32));
  EXPECT_FALSE(CreateDIBitmap32(5, 5, 16));
  // 2^20 by 2^20 pixels at four bytes each are 2^42 bytes, more than a 32-bit size can hold. The
  // next case has a single row, but its width in bits alone already overflows a 32-bit int.
  EXPECT_FALSE(CreateDIBitmap32(1 << 20, 1 << 20, 32));
  EXPECT_FALSE(CreateDIBitmap32(0x7FFFFFFF, 1, 32));
  EXPECT_EQ(BitmapRow(0, 0), nullptr);
}

TEST(GdiBitmap, SelectedBitmapCannotBeDeleted) {
  HBITMAP bmp = CreateDIBitmap32(4, 4, 32);
  HDC dc = CreateCompatibleDC(0);
  // A new memory DC already has a stock bitmap selected, so the returned handle is not null. It is
  // needed later to push the test's bitmap out of the DC.
  HGDIOBJ stock = SelectObject(dc, bmp);
  ASSERT_TRUE(stock);
  // A refused deletion must leave the object whole: the handle still names a bitmap and can be
  // deleted once the DC has let go of it.
  EXPECT_FALSE(DeleteObject(bmp));
  EXPECT_EQ(GetObjectType(bmp), DWORD(OBJ_BITMAP));
  EXPECT_EQ(SelectObject(dc, stock), bmp);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_TRUE(DeleteDC(dc));
  // The bitmap of a deleted DC is free again.
  bmp = CreateDIBitmap32(4, 4, 32);
  dc = CreateCompatibleDC(0);
  SelectObject(dc, bmp);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(bmp));
}

// Pixels that someone else allocated (a shared memory segment) are given back
// to their owner exactly once, when the bitmap goes and not while a DC holds it.
TEST(GdiBitmap, ForeignPixelsAreFreedByTheirOwnerOnce) {
  // Room for 3 x 2 pixels of four bytes. The vector and the counter are declared before the bitmap
  // because the bitmap uses the one and its callback writes to the other.
  std::vector<BYTE> pixels(3 * 2 * 4, 0x5A);
  int freed = 0;
  HBITMAP bmp = gdi::CreateBitmapOver(3, 2, pixels.data(), [&] { ++freed; });
  ASSERT_TRUE(bmp);
  BITMAP bm;
  ASSERT_EQ(GetObject(bmp, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBits, pixels.data());
  EXPECT_EQ(bm.bmWidthBytes, 12);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ stock = SelectObject(dc, bmp);
  EXPECT_FALSE(DeleteObject(bmp));
  EXPECT_EQ(freed, 0);
  SelectObject(dc, stock);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_EQ(freed, 1);
  // The handle is stale by now, so the second deletion fails and must not run the callback again.
  EXPECT_FALSE(DeleteObject(bmp));
  EXPECT_EQ(freed, 1);

  // A bad size takes nothing over.
  for (auto [w, h] : {std::pair{0, 2}, std::pair{3, 0}, std::pair{-1, 2}, std::pair{1 << 20, 1 << 20}})
    EXPECT_FALSE(gdi::CreateBitmapOver(w, h, pixels.data(), [&] { ++freed; })) << w << "x" << h;
  // Still 1: a refused call drops its callback without running it, so the pixels stay with the
  // caller.
  EXPECT_EQ(freed, 1);
}

TEST(GdiBitmap, LiveObjectsCountEachKind) {
  // The counts are compared with these starting values and not with zero, so objects that were
  // alive before the test do not disturb it.
  std::size_t bitmaps = LiveGdiObjects(OBJ_BITMAP), dcs = LiveGdiObjects(OBJ_DC);
  std::size_t regions = LiveGdiObjects(OBJ_REGION), brushes = LiveGdiObjects(OBJ_BRUSH);
  HBITMAP bmp = CreateDIBitmap32(2, 2, 24);
  HDC dc = CreateCompatibleDC(0);
  HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(LiveGdiObjects(OBJ_BITMAP), bitmaps + 1);
  EXPECT_EQ(LiveGdiObjects(OBJ_DC), dcs + 1);
  EXPECT_EQ(LiveGdiObjects(OBJ_REGION), regions + 1);
  EXPECT_EQ(LiveGdiObjects(OBJ_BRUSH), brushes + 1);
  // A memory DC reports its own type, OBJ_MEMDC, although it is counted under OBJ_DC.
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
  EXPECT_FALSE(DeleteObject(HGDIOBJ(HANDLE32(dc)))) << "a DC is deleted with DeleteDC, also when a C caller passes one";
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(rgn);
  DeleteObject(brush);
  EXPECT_EQ(LiveGdiObjects(OBJ_BITMAP), bitmaps);
  EXPECT_EQ(LiveGdiObjects(OBJ_DC), dcs);
  EXPECT_EQ(LiveGdiObjects(OBJ_REGION), regions);
  EXPECT_EQ(LiveGdiObjects(OBJ_BRUSH), brushes);
  EXPECT_FALSE(DeleteObject(bmp)) << "stale handle";
}

TEST(GdiOwnedHandle, GivesItsObjectBackExactlyOnce) {
  const std::size_t regions = LiveGdiObjects(OBJ_REGION), dcs = LiveGdiObjects(OBJ_DC);
  HRGN kept = 0;
  {
    OwnedRgn a(CreateRectRgn(0, 0, 1, 1));
    OwnedDC dc(CreateCompatibleDC(0));
    EXPECT_EQ(LiveGdiObjects(OBJ_DC), dcs + 1);
    // From here a is empty and b owns the 1x1 region, so the number of live regions does not
    // change.
    OwnedRgn b(std::move(a));  // the moved-from holder gives nothing back
    EXPECT_FALSE(a);
    EXPECT_EQ(GetObjectType(b.get()), DWORD(OBJ_REGION));
    b.reset(CreateRectRgn(0, 0, 2, 2));  // the first region goes now
    EXPECT_EQ(LiveGdiObjects(OBJ_REGION), regions + 1);
    OwnedRgn c(CreateRectRgn(0, 0, 3, 3));
    // After release() the region belongs to the test, which has to delete it by hand at the end.
    kept = c.release();
    b = std::move(a);  // an empty holder moved in: b's region goes
    // Two regions were alive before the move, b's 2x2 and the released 3x3. Only the released one
    // is left.
    EXPECT_EQ(LiveGdiObjects(OBJ_REGION), regions + 1);
  }
  EXPECT_EQ(LiveGdiObjects(OBJ_DC), dcs);
  EXPECT_EQ(LiveGdiObjects(OBJ_REGION), regions + 1) << "a released region stays";
  EXPECT_TRUE(DeleteObject(kept));
}

TEST(GdiDc, EnterChildAreaMovesTheOriginAndNarrowsTheClip) {
  Canvas c(40, 40, 32);
  // Taken before any clip is set, so that regions left over from clipping or from the saved state
  // show up in the last check.
  const std::size_t regions = LiveGdiObjects(OBJ_REGION);
  SetViewportOrgEx(c.dc, 5, 6, nullptr);
  {
    DcStateGuard guard(c.dc);
    POINT org;
    RECT box;
    // Without a clip the child's rectangle becomes the clip.
    gdi::EnterChildArea(c.dc, 10, 10, 20, 20);
    GetViewportOrgEx(c.dc, &org);
    // The child's offset adds to the origin in force: 5 + 10 = 15 and 6 + 10 = 16.
    EXPECT_EQ(org, (POINT{15, 16}));
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box, (RECT{0, 0, 20, 20}));
    // A grandchild reaching over the child's right and top edges is cut to
    // the child.
    gdi::EnterChildArea(c.dc, 15, -5, 10, 10);
    GetViewportOrgEx(c.dc, &org);
    EXPECT_EQ(org, (POINT{30, 11}));
    GetClipBox(c.dc, &box);
    // On the bitmap the child covers (15,16)-(35,36) and the grandchild (30,11)-(40,21). They
    // share (30,16)-(35,21), which is (0,5)-(5,10) seen from the grandchild's origin at (30,11).
    EXPECT_EQ(box, (RECT{0, 5, 5, 10}));
  }
  POINT org;
  GetViewportOrgEx(c.dc, &org);
  EXPECT_EQ(org, (POINT{5, 6}));
  const OwnedRgn clip(CreateRectRgn(0, 0, 0, 0));
  // Zero means that no clip is set. The guard has to bring back the absence of a clip, not leave
  // one as large as the bitmap.
  EXPECT_EQ(GetClipRgn(c.dc, clip.get()), 0);
  EXPECT_EQ(LiveGdiObjects(OBJ_REGION), regions + 1) << "only the test's own region is alive";
}

TEST(GdiDc, SaveAndRestoreBringBackEveryPart) {
  Canvas c(8, 8, 32);
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  SetViewportOrgEx(c.dc, 1, 2, nullptr);
  SetTextColor(c.dc, RGB(1, 2, 3));
  // SaveDC returns the depth of the stack, starting at 1. That number later names the state to go
  // back to.
  int first = SaveDC(c.dc);
  EXPECT_EQ(first, 1);
  HGDIOBJ oldBrush = SelectObject(c.dc, brush);
  SetViewportOrgEx(c.dc, 5, 6, nullptr);
  IntersectClipRect(c.dc, 0, 0, 2, 2);
  SetTextColor(c.dc, RGB(7, 7, 7));
  SetBkMode(c.dc, TRANSPARENT);
  EXPECT_EQ(SaveDC(c.dc), 2);
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  // A negative argument counts back from the newest state, so -1 undoes only what came after the
  // second SaveDC, here the origin (0,0). The positive number below goes to that level itself.
  EXPECT_TRUE(RestoreDC(c.dc, -1));
  POINT org;
  GetViewportOrgEx(c.dc, &org);
  EXPECT_EQ(org, (POINT{5, 6}));
  EXPECT_TRUE(RestoreDC(c.dc, first));
  GetViewportOrgEx(c.dc, &org);
  EXPECT_EQ(org, (POINT{1, 2}));
  EXPECT_EQ(GetTextColor(c.dc), RGB(1, 2, 3));
  // OPAQUE was never set here; it is the mode a new DC starts with and the first save recorded.
  EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), oldBrush);
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(c.dc, probe), 0) << "clip removed again";
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BITMAP), c.bitmap);
  EXPECT_FALSE(RestoreDC(c.dc, -1)) << "stack is empty";
  DeleteObject(probe);
  DeleteObject(brush);
}

TEST(GdiDc, GuardRestoresOnScopeExit) {
  Canvas c(8, 8, 32);
  {
    DcStateGuard guard(c.dc);
    OffsetViewportOrgEx(c.dc, 3, 4, nullptr);
    IntersectClipRect(c.dc, 0, 0, 1, 1);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    // The clip is moved by the origin (3,4) on the bitmap, and the box is given back relative to
    // that same origin, so the numbers passed in come out again.
    EXPECT_EQ(box, (RECT{0, 0, 1, 1})) << "clip box is logical";
  }
  POINT org;
  GetViewportOrgEx(c.dc, &org);
  EXPECT_EQ(org, (POINT{0, 0}));
  RECT box;
  GetClipBox(c.dc, &box);
  // With no clip set, the box is the whole 8x8 bitmap.
  EXPECT_EQ(box, (RECT{0, 0, 8, 8}));
}

TEST(GdiDc, RestoreKeepsBitmapSelectionCounts) {
  HBITMAP a = CreateDIBitmap32(2, 2, 32), b = CreateDIBitmap32(2, 2, 32);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ stock = SelectObject(dc, a);
  // The saved state names bitmap a. Restoring it must therefore release b and count a as selected,
  // just as two SelectObject calls would, or the deletions below would give the wrong answers.
  int saved = SaveDC(dc);
  SelectObject(dc, b);
  EXPECT_FALSE(DeleteObject(b));
  RestoreDC(dc, saved);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), a);
  EXPECT_TRUE(DeleteObject(b)) << "b is no longer selected";
  EXPECT_FALSE(DeleteObject(a));
  SelectObject(dc, stock);
  EXPECT_TRUE(DeleteObject(a));
  DeleteDC(dc);
}

TEST(GdiDc, SurfaceDcAddsOriginAndKeepsItsClip) {
  HBITMAP surface = CreateDIBitmap32(20, 20, 32);
  // The clip is given in surface pixels, not relative to the origin passed beside it.
  HRGN clip = CreateRectRgn(10, 10, 20, 20);
  HDC dc = CreateSurfaceDC(surface, POINT{5, 5}, clip);
  DeleteObject(clip);  // the DC keeps its own copy
  EXPECT_EQ(GetSurfaceSize(dc), (SIZE{20, 20}));
  EXPECT_EQ(GetTargetBitmap(dc), surface);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 20, 20};
  FillRect(dc, &all, red);
  // (x, y) lands on surface pixel (x + 5, y + 5), and only inside the clip.
  EXPECT_EQ(BitmapRow(surface, 9)[4 * 9 + 2], 0);
  EXPECT_EQ(BitmapRow(surface, 10)[4 * 10 + 2], 255);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  // (4,5) is surface pixel (9,10), one column left of the clip, and reading outside the clip gives
  // the invalid colour.
  EXPECT_EQ(GetPixel(dc, 4, 5), 0xFFFFFFFFu);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{5, 5, 15, 15}));
  DeleteObject(red);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(surface)) << "a surface DC does not hold its surface";
}

TEST(GdiRect, Helpers) {
  RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out;
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  EXPECT_EQ(out, (RECT{5, 5, 10, 10}));
  RECT far{30, 30, 40, 40};
  EXPECT_FALSE(IntersectRect(&out, &a, &far));
  // Without an overlap the output is set to zeros, so the result of the earlier call does not
  // linger in it.
  EXPECT_EQ(out, RECT{});
  EXPECT_TRUE(UnionRect(&out, &a, &b));
  EXPECT_EQ(out, (RECT{0, 0, 20, 20}));
  // No width is enough to make a rectangle empty, even though this one is 6 high. UnionRect then
  // leaves it out.
  RECT empty{3, 3, 3, 9};
  EXPECT_TRUE(IsRectEmpty(&empty));
  EXPECT_TRUE(UnionRect(&out, &empty, &a));
  EXPECT_EQ(out, a);
  EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 0})) << "right edge exclusive";
  InflateRect(&a, 1, 2);
  // Every side moves outwards, by 1 horizontally and 2 vertically, so the size grows by 2 and 4.
  EXPECT_EQ(a, (RECT{-1, -2, 11, 12}));
  OffsetRect(&a, 1, 2);
  EXPECT_EQ(a, (RECT{0, 0, 12, 14}));
}
