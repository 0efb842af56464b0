/*
 * Checks the conversions between bitmaps and intensity planes: colours to grey, a plane to the
 * alpha channel, and a plane to alpha with the colours scaled by it. Pixels are set and read
 * through scan lines in blue, green, red, alpha order. Expected values are computed in double
 * precision with 0.5 added before the cut to an integer. Plane cell [0][0] stands for the
 * upper-left pixel of the rectangle, not of the bitmap.
 */
#include "gui/Painter/PlaneOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "PlaneHelpers.h"

namespace {

using vcl::TBitmap;
using vcl::TRect;

std::unique_ptr<TBitmap> Bitmap(int w, int h, vcl::TPixelFormat format) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(format);
  b->SetSize(w, h);
  return b;
}

// `bytes` must match the bitmap's format, 3 for pf24bit and 4 for pf32bit, or the address falls
// inside another pixel.
std::uint8_t* Px(TBitmap* b, int x, int y, int bytes) { return static_cast<std::uint8_t*>(b->ScanLine(y)) + bytes * x; }

TEST(GrayPlane, LuminanceOfEachPixelRoundedToNearest) {
  struct Case {
    std::uint8_t r, g, b;
    int grey;
  };
  const Case cases[] = {
      {255, 255, 255, 255}, {0, 0, 0, 0},    {255, 0, 0, 76},  // 76.745 -> 76.245+.5
      {0, 255, 0, 150},     {0, 0, 255, 29}, {1, 1, 1, 1},    {10, 20, 30, 18},
  };
  for (vcl::TPixelFormat format : {vcl::pf24bit, vcl::pf32bit}) {
    const int bytes = format == vcl::pf32bit ? 4 : 3;
    auto b = Bitmap(9, 3, format);
    for (int i = 0; i < 7; ++i) {
      std::uint8_t* p = Px(b.get(), i + 1, 1, bytes);
      p[0] = cases[i].b;
      p[1] = cases[i].g;
      p[2] = cases[i].r;
    }
    IntensityPlane plane = MakeGrayPlane(b.get(), TRect(1, 1, 8, 2));
    for (int i = 0; i < 7; ++i) {
      const Case& c = cases[i];
      EXPECT_EQ(plane[0][i], int(0.299 * c.r + 0.587 * c.g + 0.114 * c.b + 0.5)) << i;
      EXPECT_EQ(plane[0][i], c.grey) << i;
    }
    FreePlane(plane, 1);
  }
}

// Row 0 holds the pure greys; row 1 runs blue up, green down and red in steps of 7 that wrap at
// 256, so the three weights are tried in many mixtures.
TEST(GrayPlane, EveryGreyLevelAndMixedPixelsFollowTheFormula) {
  auto b = Bitmap(256, 2, vcl::pf32bit);
  for (int x = 0; x < 256; ++x) {
    std::uint8_t* grey = Px(b.get(), x, 0, 4);
    grey[0] = grey[1] = grey[2] = std::uint8_t(x);
    std::uint8_t* mixed = Px(b.get(), x, 1, 4);
    mixed[0] = std::uint8_t(x);
    mixed[1] = std::uint8_t(255 - x);
    mixed[2] = std::uint8_t(x * 7);
  }
  IntensityPlane plane = MakeGrayPlane(b.get(), TRect(0, 0, 256, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 256; ++x) {
      const std::uint8_t* p = Px(b.get(), x, y, 4);
      ASSERT_EQ(plane[y][x], int(0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0] + 0.5)) << x << "," << y;
    }
  }
  FreePlane(plane, 2);
}

// The conversion changes the caller's bitmap itself, not a copy, and the plane comes back through
// the pointer for the caller to free.
TEST(GrayPlane, OtherFormatsAreConvertedTo24Bit) {
  for (vcl::TPixelFormat format : {vcl::pf8bit, vcl::pfDevice}) {
    auto b = Bitmap(4, 4, format);
    IntensityPlane plane = nullptr;
    MakeGrayPlane(b.get(), TRect(0, 0, 4, 4), &plane);
    EXPECT_EQ(b->PixelFormat(), vcl::pf24bit);
    EXPECT_EQ(plane[3][3], 0);
    FreePlane(plane, 4);
  }
}

// The rectangle covers x = 1 and 2 of row 1. Their colour bytes must survive while alpha takes 300
// cut down to 255, and 7.
TEST(AlphaFromPlane, ClampsAndWritesAlphaOnly) {
  auto b = Bitmap(3, 2, vcl::pf32bit);
  for (int x = 0; x < 3; ++x) std::memcpy(Px(b.get(), x, 1, 4), "\x10\x20\x30\x40", 4);
  OwnedPlane plane(1, 2);
  plane[0][0] = 300;
  plane[0][1] = 7;
  SetAlphaFromPlane(b.get(), TRect(1, 1, 3, 2), plane.get());
  EXPECT_EQ(plane[0][0], 255);  // clamped in the plane itself
  const std::uint8_t* p = Px(b.get(), 1, 1, 4);
  EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{0x10, 0x20, 0x30, 255, 0x10, 0x20, 0x30, 7}));
  EXPECT_EQ(Px(b.get(), 0, 1, 4)[3], 0x40);  // outside the rectangle
}

TEST(AlphaFromPlane, PremultipliesColoursRoundedToNearest) {
  auto b = Bitmap(4, 1, vcl::pf32bit);
  const std::uint8_t colours[4][3] = {{255, 1, 128}, {255, 1, 128}, {200, 100, 3}, {9, 9, 9}};
  for (int x = 0; x < 4; ++x) std::memcpy(Px(b.get(), x, 0, 4), colours[x], 3);
  OwnedPlane plane(1, 4);
  const int values[4] = {128, 255, 0, 1000};
  for (int j = 0; j < 4; ++j) plane[0][j] = values[j];
  SetPremultipliedAlphaFromPlane(b.get(), TRect(0, 0, 4, 1), plane.get());
  const std::uint8_t* p = Px(b.get(), 0, 0, 4);
  EXPECT_EQ(std::vector<int>(p, p + 16),
            (std::vector<int>{128, 1, 64, 128, 255, 1, 128, 255, 0, 0, 0, 0, 9, 9, 9, 255}));
  EXPECT_EQ(plane[0][3], 255);
}

// Colour runs along x and alpha along y, so one call covers all 65536 pairs.
TEST(AlphaFromPlane, PremultiplyingMatchesTheFormulaForEveryColourAndAlpha) {
  auto b = Bitmap(256, 256, vcl::pf32bit);
  OwnedPlane plane(256, 256);
  for (int v = 0; v < 256; ++v) {
    for (int c = 0; c < 256; ++c) {
      std::uint8_t* p = Px(b.get(), c, v, 4);
      p[0] = p[1] = p[2] = std::uint8_t(c);
      plane[v][c] = v;
    }
  }
  SetPremultipliedAlphaFromPlane(b.get(), TRect(0, 0, 256, 256), plane.get());
  for (int v = 0; v < 256; ++v) {
    for (int c = 0; c < 256; ++c) {
      const std::uint8_t* p = Px(b.get(), c, v, 4);
      ASSERT_EQ(p[0], int(c * (double(v) / 255.0) + 0.5)) << c << "," << v;
      ASSERT_EQ(p[3], v);
    }
  }
}

// The row colouring against SetPremultipliedAlphaFromPlane on a bitmap of
// one colour: every value 0..255 (and some above 255 and below 0, which send
// a group of four to the per-pixel path) for every colour byte, in rows of
// every length up to eleven so that the tails after whole groups are covered.
TEST(AlphaFromPlane, ColourRowEqualsPremultiplyingABitmapOfTheColour) {
  std::vector<std::int32_t> values;
  for (int v = 0; v < 256; ++v) values.push_back(v);
  // These eight values follow the 256 regular ones, so only the longest length below reaches them.
  for (std::int32_t v : {256, 300, 1 << 20, 255, -1, 7, -200, 128}) values.push_back(v);
  const int n = int(values.size());
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t colour[3] = {std::uint8_t(c), std::uint8_t(255 - c), std::uint8_t(c * 7)};
    auto b = Bitmap(n, 1, vcl::pf32bit);
    for (int x = 0; x < n; ++x) std::memcpy(Px(b.get(), x, 0, 4), colour, 3);
    OwnedPlane plane(1, n);
    // The plane gets a copy because the call clamps its cells in place; `values` must keep 300 and
    // the like for the row function.
    std::copy(values.begin(), values.end(), plane[0]);
    SetPremultipliedAlphaFromPlane(b.get(), TRect(0, 0, n, 1), plane.get());
    for (int start : {0, 1, 2, 3}) {
      // There are 264 values, so n - start is 264, 263, 262 or 261, leaving tails of 0, 3, 2 and 1
      // after groups of four. The start also shifts which values share a group.
      for (int length : {1, 2, 3, 4, 5, 7, 8, 11, n - start}) {
        // The 0xCD fill makes bytes the row function fails to write stand out in the comparison.
        std::vector<std::uint8_t> out(4 * std::size_t(length), 0xCD);
        PremultiplyColourRow(values.data() + start, length, colour, out.data());
        ASSERT_EQ(std::memcmp(out.data(), Px(b.get(), start, 0, 4), out.size()), 0)
            << "colour byte " << c << ", start " << start << ", length " << length;
      }
    }
  }
}

// A 24-bit pixel has no alpha byte to write, so both functions must stop on their assertion. Each
// EXPECT_DEATH runs its statement in a child process, which is why the second can follow the
// first.
TEST(AlphaFromPlaneDeathTest, RequiresA32BitBitmap) {
  auto b = Bitmap(2, 2, vcl::pf24bit);
  OwnedPlane plane(2, 2);
  EXPECT_DEATH(SetAlphaFromPlane(b.get(), TRect(0, 0, 2, 2), plane.get()), "bitmap->PixelFormat == pf32bit");
  EXPECT_DEATH(SetPremultipliedAlphaFromPlane(b.get(), TRect(0, 0, 2, 2), plane.get()),
               "bitmap->PixelFormat == pf32bit");
}

}  // namespace
