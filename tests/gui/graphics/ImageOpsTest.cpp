// The 32-bit bitmap operations: premultiplication, the exact straight-alpha
// blend, clipping, the platform blend and copies between canvases.
#include "gui/graphics/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace gs;
using vcl::TBitmap;
using vcl::TPoint;
using vcl::TRect;

namespace {

using Bgra = std::array<std::uint8_t, 4>;

// Addresses one pixel through its row's scan line, stepping 3 bytes in a pf24bit bitmap and 4 in
// any other format. Nothing checks x or y, so callers stay inside the bitmap. The step follows the
// format at the time of the call, so pointers taken before a format change no longer fit.
std::uint8_t* Px(TBitmap& b, int x, int y) {
  int bytes = b.PixelFormat() == vcl::pf24bit ? 3 : 4;
  return static_cast<std::uint8_t*>(b.ScanLine(y)) + bytes * x;
}

void Make32(TBitmap& b, int w, int h, Bgra fill) {
  b.SetPixelFormat(vcl::pf32bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(Px(b, x, y), fill.data(), 4);
}

void Make24(TBitmap& b, int w, int h, std::array<std::uint8_t, 3> fill) {
  b.SetPixelFormat(vcl::pf24bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(Px(b, x, y), fill.data(), 3);
}

}  // namespace

TEST(ImagePremultiply, OnlyThirtyTwoBitBitmapsChange) {
  TBitmap b;
  Make24(b, 2, 1, {200, 100, 50});
  // A 24-bit bitmap has no alpha to multiply by, so the call has to leave its bytes alone.
  PremultiplyBitmap(&b);
  EXPECT_EQ(Px(b, 1, 0)[0], 200);
  TBitmap c;
  Make32(c, 3, 2, {200, 100, 50, 128});
  PremultiplyBitmap(&c);
  // The colours round down: 200 * 128 / 255 is 100.4 and gives 100, 100 gives 50, 50 gives 25, and
  // alpha stays 128. Looking at the last pixel of the last row shows that the whole bitmap was
  // walked.
  EXPECT_EQ(Bgra({Px(c, 2, 1)[0], Px(c, 2, 1)[1], Px(c, 2, 1)[2], Px(c, 2, 1)[3]}), (Bgra{100, 50, 25, 128}));
}

TEST(ImageBlend, OpacityZeroKeepsAndFullOpacityCopies) {
  TBitmap src, dst;
  Make32(src, 4, 4, {10, 20, 30, 255});
  Make24(dst, 4, 4, {200, 150, 100});
  BlendBitmap(&dst, TRect(0, 0, 4, 4), &src, TPoint(0, 0), 0);
  EXPECT_EQ(Px(dst, 3, 3)[0], 200);
  EXPECT_EQ(Px(dst, 3, 3)[2], 100);
  // Right and bottom are exclusive, so this covers columns and rows 1 and 2, and destination (1,1)
  // takes source (0,0). With pixel alpha and opacity both 255 the source replaces the destination
  // outright.
  BlendBitmap(&dst, TRect(1, 1, 3, 3), &src, TPoint(0, 0), 255);
  EXPECT_EQ(Px(dst, 1, 1)[0], 10);
  EXPECT_EQ(Px(dst, 2, 2)[2], 30);
  EXPECT_EQ(Px(dst, 3, 3)[0], 200) << "outside the rectangle";
}

TEST(ImageBlend, ThirtyTwoBitDestinationBecomesTwentyFourBit) {
  TBitmap src, dst;
  Make32(src, 2, 2, {0, 0, 0, 0});
  Make32(dst, 2, 2, {1, 2, 3, 4});
  // The empty rectangle blends nothing, which leaves the format change as the only effect. The
  // colour bytes survive it while the fourth byte goes, so Px steps by 3 below.
  BlendBitmap(&dst, TRect(0, 0, 0, 0), &src, TPoint(0, 0), 255);
  EXPECT_EQ(dst.PixelFormat(), vcl::pf24bit);
  EXPECT_EQ(Px(dst, 1, 1)[2], 3);
}

TEST(ImageBlendDeathTest, FormatPreconditionsStopTheProgram) {
  TBitmap src24, dst;
  Make24(src24, 2, 2, {0, 0, 0});
  Make24(dst, 2, 2, {0, 0, 0});
  EXPECT_DEATH(BlendBitmap(&dst, TRect(0, 0, 1, 1), &src24, TPoint(0, 0), 255),
               "Assertion failed: src->PixelFormat == pf32bit");
  // Clipping does not relax the format rule: the clipped variants stop on a 24-bit source as well.
  EXPECT_DEATH(BlendBitmapClipped(&dst, TRect(0, 0, 1, 1), &src24, TPoint(0, 0), 255),
               "Assertion failed: src->PixelFormat == pf32bit");
  EXPECT_DEATH(AlphaBlendBitmapClipped(&dst, TRect(0, 0, 1, 1), &src24, TPoint(0, 0), 255),
               "Assertion failed: layer->PixelFormat == pf32bit");
  TBitmap src32;
  Make32(src32, 2, 2, {0, 0, 0, 0});
  // The source covers the 2 x 2 area, but the rectangle reaches column and row 3 of a 2 x 2
  // destination. The unclipped blend demands an area that already fits.
  EXPECT_DEATH(BlendBitmap(&dst, TRect(1, 1, 3, 3), &src32, TPoint(0, 0), 255), "Assertion failed");
}

TEST(ImageClip, ClipBlendAreaCases) {
  struct Case {
    TRect rect;
    TPoint origin;
    int srcW, srcH, dstW, dstH;
    TRect expected;
    TPoint expectedOrigin;
  };
  // In the first case the left edge moves from -10 to 0 and the origin from 0 to 10, which leaves
  // 50 - 10 = 40 source columns. In the last, the top moves by 5, leaving 12 - 5 = 7 rows. An
  // origin of 60 in a 50-wide source would give a negative width, which ends as an empty
  // rectangle, not an inverted one.
  const Case cases[] = {
      // Left edge outside the destination: origin moves right.
      {{-10, 0, 90, 10}, {0, 0}, 50, 10, 200, 10, {0, 0, 40, 10}, {10, 0}},
      // Wider than both: the destination's width wins, not the source's.
      {{0, 0, 200, 10}, {0, 0}, 150, 10, 100, 10, {0, 0, 100, 10}, {0, 0}},
      // Negative origin: the rectangle moves instead.
      {{5, 5, 20, 20}, {-3, -4}, 100, 100, 100, 100, {8, 9, 20, 20}, {0, 0}},
      // Origin beyond the source: nothing available, empty result.
      {{0, 0, 10, 10}, {60, 0}, 50, 50, 100, 100, {0, 0, 0, 10}, {60, 0}},
      // Top outside and source shorter than what is left.
      {{0, -5, 10, 30}, {0, 0}, 10, 12, 100, 100, {0, 0, 10, 7}, {0, 5}},
  };
  for (const Case& c : cases) {
    TBitmap src, dst;
    Make32(src, c.srcW, c.srcH, {0, 0, 0, 0});
    Make32(dst, c.dstW, c.dstH, {0, 0, 0, 0});
    TPoint origin = c.origin;
    // The origin is passed by reference and adjusted together with the rectangle, hence the copy
    // taken from the const case.
    TRect r = ClipBlendArea(&dst, c.rect, &src, origin);
    EXPECT_EQ(r, c.expected) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    EXPECT_EQ(origin, c.expectedOrigin);
  }
}

TEST(ImageClip, ClippedBlendsLeaveTheCallersOriginAndStayInside) {
  TBitmap src, dst;
  Make32(src, 4, 4, {10, 20, 30, 255});
  Make24(dst, 4, 4, {0, 0, 0});
  TPoint origin(-2, 0);
  // Moving the origin from -2 to 0 shifts the left edge from -1 to 1, so column 0 stays black and
  // column 1 receives the first source column. The caller's origin must still read -2 afterwards,
  // unlike with ClipBlendArea.
  BlendBitmapClipped(&dst, TRect(-1, -1, 10, 10), &src, origin, 255);
  EXPECT_EQ(origin, TPoint(-2, 0));
  EXPECT_EQ(Px(dst, 0, 0)[0], 0) << "columns moved right by the negative origin";
  EXPECT_EQ(Px(dst, 1, 0)[0], 10);
  TBitmap dst32;
  Make32(dst32, 4, 4, {0, 0, 0, 0});
  AlphaBlendBitmapClipped(&dst32, TRect(2, 2, 40, 40), &src, TPoint(0, 0), 255);
  EXPECT_EQ(Px(dst32, 3, 3)[3], 255);
  EXPECT_EQ(Px(dst32, 1, 1)[3], 0);
}

TEST(ImageAlphaBlend, PremultipliedOverWithConstantAlpha) {
  struct Case {
    vcl::TPixelFormat srcFormat;
    int opacity;
    Bgra expected;  // source (100, 50, 0, 128), destination (200, 200, 200, 255)
  };
  const Case cases[] = {
      {vcl::pf32bit, 255, {200, 150, 100, 255}},  // s + d * (1 - a/255)
      {vcl::pf32bit, 0, {200, 200, 200, 255}},
      {vcl::pf24bit, 128, {150, 125, 100, 255}},  // constant only: s*k + d*(1-k)
  };
  for (const Case& c : cases) {
    TBitmap src, dst;
    Make32(src, 1, 1, {100, 50, 0, 128});
    // Converting after the fill drops the per-pixel alpha, leaving only the constant opacity to
    // weight the colours.
    src.SetPixelFormat(c.srcFormat);
    Make32(dst, 1, 1, {200, 200, 200, 255});
    AlphaBlendBitmap(&dst, TRect(0, 0, 1, 1), &src, TPoint(0, 0), std::uint8_t(c.opacity));
    // One step of tolerance leaves room for the platform's rounding. For the first case blue is
    // 100 + 200 * 127 / 255 = 199.6, expected as 200.
    for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(Px(dst, 0, 0)[ch], c.expected[std::size_t(ch)], 1) << ch;
  }
  TBitmap src, dst;
  Make32(src, 2, 2, {0, 0, 0, 255});
  Make32(dst, 2, 2, {0, 0, 0, 0});
  EXPECT_FALSE(AlphaBlendBitmap(&dst, TRect(0, 0, 0, 0), &src, TPoint(0, 0), 255)) << "empty area refused";
}

TEST(ImageCopy, CanvasAndBitmapAreasWithAlpha) {
  TBitmap canvasBitmap;
  Make32(canvasBitmap, 6, 6, {0, 0, 0, 0});
  // A single marked pixel at (3,4) lands at (1,1) in the piece, because the copied area starts at
  // (2,3).
  std::memcpy(Px(canvasBitmap, 3, 4), Bgra{1, 2, 3, 4}.data(), 4);
  TBitmap piece;
  piece.SetPixelFormat(vcl::pf32bit);
  CopyCanvasToBitmap(canvasBitmap.Canvas(), &piece, TRect(2, 3, 5, 6));
  EXPECT_EQ(piece.Width(), 3);
  EXPECT_EQ(piece.Height(), 3);
  EXPECT_EQ(Px(piece, 1, 1)[3], 4) << "alpha carried";
  // Back at another place, and a bitmap-to-bitmap copy through its own canvas.
  CopyBitmapToCanvas(canvasBitmap.Canvas(), TRect(0, 0, 2, 2), &piece, TPoint(1, 1));
  EXPECT_EQ(Px(canvasBitmap, 0, 0)[0], 1);
  EXPECT_EQ(Px(canvasBitmap, 0, 0)[3], 4);
  // Source and destination areas do not overlap here. The marker found at (4,4) is the one the
  // previous copy put at (0,0).
  CopyBitmapToCanvas(canvasBitmap.Canvas(), TRect(4, 4, 6, 6), &canvasBitmap, TPoint(0, 0));
  EXPECT_EQ(Px(canvasBitmap, 4, 4)[2], 3);
}

TEST(ImageCopy, BlendsOntoACanvasMatchTheBitmapBlends) {
  std::mt19937 rng(3);
  TBitmap layer;
  Make32(layer, 5, 5, {0, 0, 0, 0});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      std::uint8_t a = std::uint8_t(rng());
      // Taking each colour modulo a + 1 keeps it at or below alpha, as premultiplied pixels
      // require. The sum is computed as int, so alpha 255 gives 256 and the divisor is never zero.
      Bgra p{std::uint8_t(rng() % (a + 1)), std::uint8_t(rng() % (a + 1)), std::uint8_t(rng() % (a + 1)), a};
      std::memcpy(Px(layer, x, y), p.data(), 4);
    }
  for (bool premultiplied : {false, true}) {
    TBitmap viaCanvas, direct;
    Make32(viaCanvas, 8, 8, {90, 80, 70, 255});
    Make32(direct, 8, 8, {90, 80, 70, 255});
    // The area is 6 x 4, but from origin (1,0) the 5-wide layer has only 4 columns to give, so
    // both routes must also clip the last two.
    const TRect area(2, 1, 8, 5);
    if (premultiplied) {
      AlphaBlendOntoCanvas(viaCanvas.Canvas(), area, &layer, TPoint(1, 0), 200);
      TBitmap part;
      part.SetPixelFormat(vcl::pf32bit);
      CopyCanvasToBitmap(direct.Canvas(), &part, area);
      AlphaBlendBitmapClipped(&part, TRect(0, 0, 6, 4), &layer, TPoint(1, 0), 200);
      CopyBitmapToCanvas(direct.Canvas(), area, &part, TPoint(0, 0));
    } else {
      BlendOntoCanvas(viaCanvas.Canvas(), area, &layer, TPoint(1, 0), 200);
      TBitmap part;
      // The straight blend works on 24-bit destinations, so the reference starts from the same
      // background without alpha. The loop below puts its colours back with alpha 255, which is
      // what the canvas route has to leave there.
      Make24(part, 6, 4, {90, 80, 70});
      BlendBitmapClipped(&part, TRect(0, 0, 6, 4), &layer, TPoint(1, 0), 200);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
          std::memcpy(Px(direct, 2 + x, 1 + y), Px(part, x, y), 3);
          Px(direct, 2 + x, 1 + y)[3] = 255;
        }
    }
    EXPECT_EQ(viaCanvas.PixelFormat(), vcl::pf32bit) << "the canvas's bitmap keeps its format";
    // All 64 pixels are compared, so a write outside the area fails too.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(std::memcmp(Px(viaCanvas, x, y), Px(direct, x, y), 4), 0) << premultiplied << " " << x << "," << y;
  }
}
