// Fills, copies between formats, clipping, stretching and alpha blending.
#include "GdiTestUtil.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace win;
using gditest::Canvas;

namespace {

// Channels lie in memory as blue, green, red, alpha. An 8-bit pixel stores green alone as its grey
// value, and a 24-bit one drops the alpha.
void WritePixel(Canvas& c, int bpp, int x, int y, BYTE b, BYTE g, BYTE r, BYTE a) {
  BYTE* p = c.Pixel(x, y, bpp);
  if (bpp == 8) {
    p[0] = g;
    return;
  }
  p[0] = b, p[1] = g, p[2] = r;
  if (bpp == 32) p[3] = a;
}

}  // namespace

TEST(GdiBlit, SrcCopyBetweenFormats) {
  struct Case {
    int srcBpp, dstBpp;
    std::array<BYTE, 4> expected;  // destination bytes (as many as its format has)
  };
  // Source pixel: blue 10, green 20, red 30, alpha 40 (grey sources: 20).
  const Case cases[] = {
      {32, 32, {10, 20, 30, 40}},                               // all four bytes, alpha carried
      {32, 24, {10, 20, 30, 0}},                                // alpha dropped
      {24, 32, {10, 20, 30, 255}},                              // opaque
      {24, 24, {10, 20, 30, 0}},   {8, 32, {20, 20, 20, 255}},  // grey palette
      {8, 24, {20, 20, 20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.srcBpp << " -> " << c.dstBpp);
    Canvas src(3, 3, c.srcBpp), dst(3, 3, c.dstBpp);
    WritePixel(src, c.srcBpp, 1, 1, 10, 20, 30, 40);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 3, 3, src.dc, 0, 0, SRCCOPY));
    const BYTE* p = dst.Pixel(1, 1, c.dstBpp);
    // Compares only the bytes the destination format has; the fourth number in the 24-bit rows is
    // not looked at.
    for (int i = 0; i < c.dstBpp / 8; ++i) EXPECT_EQ(p[i], c.expected[std::size_t(i)]) << "byte " << i;
  }
}

TEST(GdiBlit, ColourToGreyUsesLuminance) {
  Canvas src(1, 1, 32), dst(1, 1, 8);
  // Pure red must come out as 76, since 0.299 * 255 is about 76; a plain average of the channels
  // would give 85.
  for (auto [b, g, r, grey] : {std::array<int, 4>{255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 255, 76}}) {
    WritePixel(src, 32, 0, 0, BYTE(b), BYTE(g), BYTE(r), 255);
    BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_NEAR(*dst.Pixel(0, 0, 8), grey, 1);
  }
}

TEST(GdiBlit, ViewportAndClipRegionLimitTheCopy) {
  Canvas src(10, 10, 32), dst(10, 10, 32);
  // An alpha of 4 marks the copied pixels, as the untouched ones stay 0.
  src.FillBgra({1, 2, 3, 4});
  SetViewportOrgEx(dst.dc, 2, 3, nullptr);
  HRGN clip = CreateRectRgn(4, 4, 6, 10);  // device coordinates
  SelectClipRgn(dst.dc, clip);
  // The region can go at once because SelectClipRgn gives the device context its own copy.
  DeleteObject(clip);
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 5, 5, src.dc, 0, 0, SRCCOPY));
  // Logical (0, 0, 5, 5) is device (2, 3, 7, 8), clipped to (4, 4, 6, 8).
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 4 && x < 6 && y >= 4 && y < 8;
      EXPECT_EQ(dst.Bgra(x, y)[3], inside ? 4 : 0) << x << "," << y;
    }
}

TEST(GdiBlit, SourceViewportAndEdgesAreHonoured) {
  Canvas src(4, 4, 32), dst(6, 6, 32);
  // Only pixel (3, 3) is marked, so finding it at (0, 0) shows that the source offset and viewport
  // were added: 2 + 1 = 3.
  src.SetBgra(3, 3, {9, 9, 9, 9});
  dst.FillBgra({7, 7, 7, 7});
  SetViewportOrgEx(src.dc, 1, 1, nullptr);
  // Source logical (2, 2) is pixel (3, 3); the area past the source edge stays.
  ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 3, 3, src.dc, 2, 2, SRCCOPY));
  EXPECT_EQ(dst.Bgra(0, 0), (std::array<BYTE, 4>{9, 9, 9, 9}));
  EXPECT_EQ(dst.Bgra(1, 1), (std::array<BYTE, 4>{7, 7, 7, 7}));
  // BitBlt refuses a negative width, where StretchBlt takes it as mirroring.
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, -1, 3, src.dc, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, HDC(12345), 0, 0, SRCCOPY));
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmap) {
  Canvas c(8, 1, 32);
  for (int x = 0; x < 8; ++x) c.SetBgra(x, 0, {BYTE(x), 0, 0, 0});
  // The source columns 0 to 5 must act as if read before any is written. A simple copy from left
  // to right would read its own output and give 0, 1, 0, 1, 0, 1, 0, 1.
  ASSERT_TRUE(BitBlt(c.dc, 2, 0, 6, 1, c.dc, 0, 0, SRCCOPY));
  const int expected[8] = {0, 1, 0, 1, 2, 3, 4, 5};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(c.Bgra(x, 0)[0], expected[x]) << x;
}

TEST(GdiBlit, FillsAndRasterOps) {
  Canvas c(4, 4, 32);
  HBRUSH solid = CreateSolidBrush(RGB(200, 100, 50));
  // The half-transparent brush writes premultiplied colour onto the empty canvas: 200 * 128 / 255
  // is about 100, 100 gives 50 and 50 gives 25, with an alpha of 128.
  HBRUSH half = CreateSolidBrushAlpha(RGB(200, 100, 50), 128);
  RECT r{0, 0, 2, 4};
  // The right and bottom edges are excluded, so columns 0 and 1 are filled and column 2 stays
  // empty.
  FillRect(c.dc, &r, solid);
  EXPECT_EQ(c.Bgra(1, 3), (std::array<BYTE, 4>{50, 100, 200, 255}));
  EXPECT_EQ(c.Bgra(2, 0), (std::array<BYTE, 4>{0, 0, 0, 0}));
  r = RECT{2, 0, 4, 4};
  FillRect(c.dc, &r, half);
  EXPECT_EQ(c.Bgra(3, 3), (std::array<BYTE, 4>{25, 50, 100, 128}));
  // This operation needs no source, hence the null one. It sets all four bytes, alpha included.
  BitBlt(c.dc, 0, 0, 1, 1, 0, 0, 0, WHITENESS);
  EXPECT_EQ(c.Bgra(0, 0), (std::array<BYTE, 4>{255, 255, 255, 255}));
  BitBlt(c.dc, 0, 0, 1, 1, 0, 0, 0, BLACKNESS);
  EXPECT_EQ(c.Bgra(0, 0), (std::array<BYTE, 4>{0, 0, 0, 0}));
  EXPECT_EQ(SetPixel(c.dc, 1, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(1, 2, 3));
  // Column 4 is just past the last one; a pixel outside gives 0xFFFFFFFF and not a colour.
  EXPECT_EQ(GetPixel(c.dc, 4, 0), 0xFFFFFFFFu);
  DeleteObject(solid);
  DeleteObject(half);
}

TEST(GdiStretch, NearestDoublesAndMirrors) {
  Canvas src(2, 1, 32), dst(4, 2, 32);
  src.SetBgra(0, 0, {1, 1, 1, 1});
  src.SetBgra(1, 0, {2, 2, 2, 2});
  // Each source pixel covers two columns and both rows of the destination.
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
  const int doubled[4] = {1, 1, 2, 2};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Bgra(x, y)[0], doubled[x]) << x << "," << y;
  // A negative width spans (x + width, x) mirrored.
  ASSERT_TRUE(StretchBlt(dst.dc, 4, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
  // Only row 0 is drawn again, so only that row is checked for the reversed order.
  const int mirrored[4] = {2, 2, 1, 1};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Bgra(x, 0)[0], mirrored[x]) << x;
}

TEST(GdiStretch, HalftoneInterpolates) {
  Canvas src(2, 1, 32), dst(8, 1, 32);
  src.SetBgra(0, 0, {0, 0, 0, 255});
  src.SetBgra(1, 0, {200, 200, 200, 255});
  // The mode is read from the destination's device context, not from the source's.
  SetStretchBltMode(dst.dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.Bgra(0, 0)[0], 0);
  EXPECT_EQ(dst.Bgra(7, 0)[0], 200);
  // Between the two end values the ramp may stay level but must not fall.
  for (int x = 1; x < 8; ++x) EXPECT_GE(dst.Bgra(x, 0)[0], dst.Bgra(x - 1, 0)[0]);
  EXPECT_GT(dst.Bgra(4, 0)[0], 0);
  EXPECT_LT(dst.Bgra(3, 0)[0], 200);
}

// The premultiplied source-over with constant alpha, truncated as a literal
// formula would; pixman rounds its intermediate products instead.
int Over(int s, int d, int a, int k) { return int(s * (k / 255.0) + d * (1.0 - a * (k / 255.0) / 255.0)); }

// Over truncates where pixman rounds. With s = 100, d = 200, a = 128 and k = 255 the formula gives
// 199.6, so 199 here but 200 when rounded, which is why even the plain case allows a difference of
// 1.
TEST(GdiAlphaBlend, MatchesTheFormulaWithinRounding) {
  // A fixed seed repeats the same pixels on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  const int w = 256, h = 64;
  for (int k : {255, 200, 128, 1}) {
    for (int dstBpp : {32, 24}) {
      SCOPED_TRACE(testing::Message() << "k=" << k << " dst " << dstBpp);
      Canvas src(w, h, 32), dst(w, h, dstBpp);
      std::vector<std::array<int, 4>> srcPx, dstPx;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int a = int(rng() % 256);
          // Premultiplied colour cannot exceed its alpha, so each channel is drawn from 0 to a.
          // This also keeps the blend in range: a + 255 * (1 - a / 255) is 255 at most.
          std::array<int, 4> s{int(rng() % (a + 1)), int(rng() % (a + 1)), int(rng() % (a + 1)), a};
          std::array<int, 4> d{int(rng() % 256), int(rng() % 256), int(rng() % 256), int(rng() % 256)};
          WritePixel(src, 32, x, y, BYTE(s[0]), BYTE(s[1]), BYTE(s[2]), BYTE(s[3]));
          WritePixel(dst, dstBpp, x, y, BYTE(d[0]), BYTE(d[1]), BYTE(d[2]), BYTE(d[3]));
          // Both inputs are kept because the blend overwrites the destination pixels; the check
          // finds them again at y * w + x.
          srcPx.push_back(s);
          dstPx.push_back(d);
        }
      BLENDFUNCTION bf{AC_SRC_OVER, 0, BYTE(k), AC_SRC_ALPHA};
      ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, w, h, src.dc, 0, 0, w, h, bf));
      // With a constant alpha pixman first rounds the source and its alpha
      // scaled by k, then rounds the blend: two roundings, so within 2.
      const int tolerance = k == 255 ? 1 : 2;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const auto& s = srcPx[std::size_t(y * w + x)];
          const auto& d = dstPx[std::size_t(y * w + x)];
          const BYTE* p = dst.Pixel(x, y, dstBpp);
          for (int ch = 0; ch < dstBpp / 8; ++ch)
            ASSERT_NEAR(p[ch], Over(s[std::size_t(ch)], d[std::size_t(ch)], s[3], k), tolerance)
                << "x " << x << " y " << y << " channel " << ch;
        }
    }
  }
}

TEST(GdiAlphaBlend, ConstantAlphaOnlyIgnoresSourceAlpha) {
  Canvas src(1, 1, 32), dst(1, 1, 32);
  // The source alpha is 0, yet the colour must show: without AC_SRC_ALPHA the source counts as
  // opaque and only the constant 128 weighs it. Blue becomes 200 * 128 / 255, about 100.
  src.SetBgra(0, 0, {200, 100, 0, 0});
  dst.SetBgra(0, 0, {0, 100, 200, 255});
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf));
  auto p = dst.Bgra(0, 0);
  const double k = 128 / 255.0;
  EXPECT_NEAR(p[0], 200 * k, 1);
  EXPECT_NEAR(p[1], 100, 1);
  EXPECT_NEAR(p[2], 200 * (1 - k), 1);
}

TEST(GdiAlphaBlend, RefusesBadRectanglesAndClips) {
  Canvas src(4, 4, 32), dst(4, 4, 32);
  src.FillBgra({255, 255, 255, 255});
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Negative or empty sizes and a source rectangle past its surface are refused, and the zero
  // alpha checked afterwards shows that nothing was drawn.
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -1, 4, src.dc, 0, 0, 4, 4, bf));
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 0, 4, src.dc, 0, 0, 0, 4, bf));
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 4, 4, src.dc, 1, 0, 4, 4, bf)) << "source beyond its surface";
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 4, 4, src.dc, -1, 0, 4, 4, bf));
  EXPECT_EQ(dst.Bgra(0, 0)[3], 0);
  // The destination rectangle reaches past the surface on all sides, but drawing stays within the
  // 2 by 2 clip: (1, 1) is covered and (2, 2) is not.
  IntersectClipRect(dst.dc, 0, 0, 2, 2);
  EXPECT_TRUE(AlphaBlend(dst.dc, -2, -2, 8, 8, src.dc, 0, 0, 4, 4, bf)) << "destination may leave the surface";
  EXPECT_EQ(dst.Bgra(1, 1)[3], 255);
  EXPECT_EQ(dst.Bgra(2, 2)[3], 0);
}

TEST(GdiAlphaBlend, StretchesTheSource) {
  Canvas src(1, 1, 32), dst(3, 3, 32);
  src.SetBgra(0, 0, {10, 20, 30, 255});
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // One opaque source pixel is spread over all nine and replaces what was there without any change
  // to its bytes.
  ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 3, 3, src.dc, 0, 0, 1, 1, bf));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.Bgra(x, y), (std::array<BYTE, 4>{10, 20, 30, 255}));
}
