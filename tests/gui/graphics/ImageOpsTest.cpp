// The 32-bit bitmap operations: premultiplication, the exact straight-alpha
// blend, clipping, the platform blend and copies between canvases.
#include "gui/graphics/PixelRows.h"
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

// The blend rule exactly as it reads, in double precision.
std::uint8_t LiteralBlend(int s, int d, int alpha, int opacity) {
  double f = (opacity / 255.0) * (alpha / 255.0);
  double g = 1 - f;
  return std::uint8_t(int(s * f + d * g));
}

}  // namespace

TEST(ImagePremultiply, EveryColourAndAlphaPairFollowsTheFloorRule) {
  std::vector<std::uint8_t> row(4 * 65536);
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; ++c) {
      std::uint8_t* p = &row[std::size_t(4 * (a * 256 + c))];
      p[0] = std::uint8_t(c), p[1] = std::uint8_t(255 - c), p[2] = std::uint8_t(c ^ 0x5A), p[3] = std::uint8_t(a);
    }
  std::vector<std::uint8_t> fast = row;
  // Odd lengths and offsets exercise the ends of the vector loops.
  pixel::PremultiplyRow(fast.data(), 3);
  pixel::PremultiplyRow(fast.data() + 12, 65536 - 3);
  for (std::size_t i = 0; i < row.size(); i += 4) {
    int a = row[i + 3];
    for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(fast[i + std::size_t(ch)], row[i + std::size_t(ch)] * a / 255) << i;
    ASSERT_EQ(fast[i + 3], a);
  }
}

TEST(ImagePremultiply, OnlyThirtyTwoBitBitmapsChange) {
  TBitmap b;
  Make24(b, 2, 1, {200, 100, 50});
  PremultiplyBitmap(&b);
  EXPECT_EQ(Px(b, 1, 0)[0], 200);
  TBitmap c;
  Make32(c, 3, 2, {200, 100, 50, 128});
  PremultiplyBitmap(&c);
  EXPECT_EQ(Bgra({Px(c, 2, 1)[0], Px(c, 2, 1)[1], Px(c, 2, 1)[2], Px(c, 2, 1)[3]}), (Bgra{100, 50, 25, 128}));
}

namespace {

// Runs every blend kernel this processor has on one row and compares the
// result with the rule, byte for byte. Returns a description of the first
// difference, or nothing.
std::string FirstDifferenceFromTheRule(const std::vector<std::uint8_t>& src, const std::vector<std::uint8_t>& dst,
                                       int opacity) {
  const int n = int(dst.size() / 3);
  std::vector<std::uint8_t> expected(dst.size());
  for (int i = 0; i < n; ++i)
    for (int ch = 0; ch < 3; ++ch)
      expected[std::size_t(3 * i + ch)] =
          LiteralBlend(src[std::size_t(4 * i + ch)], dst[std::size_t(3 * i + ch)], src[std::size_t(4 * i + 3)], opacity);
  const pixel::BlendFactors factors{std::uint8_t(opacity)};
  for (const pixel::BlendKernel& kernel : pixel::BlendKernels()) {
    std::vector<std::uint8_t> out = dst;
    kernel.blend(out.data(), src.data(), n, factors);
    if (out == expected) continue;
    std::size_t at = std::size_t(std::mismatch(out.begin(), out.end(), expected.begin()).first - out.begin());
    std::size_t pixel = at / 3, ch = at % 3;
    return std::string(kernel.name) + ", opacity " + std::to_string(opacity) + ", pixel " + std::to_string(pixel) +
           " of " + std::to_string(n) + ": alpha " + std::to_string(src[4 * pixel + 3]) + " s " +
           std::to_string(src[4 * pixel + ch]) + " d " + std::to_string(dst[at]) + " gave " + std::to_string(out[at]) +
           " instead of " + std::to_string(expected[at]);
  }
  return {};
}

}  // namespace

TEST(ImageBlend, EveryKernelIsBitIdenticalToTheRuleForEveryInput) {
  // Every source alpha, source colour and destination colour, for opacities
  // that cover the full, the half, the smallest and odd constants.
  std::vector<std::uint8_t> src(4 * 65536), dst(3 * 65536);
  for (int opacity : {255, 128, 1, 77, 0, 200}) {
    for (int alpha = 0; alpha < 256; ++alpha) {
      for (int i = 0; i < 65536; ++i) {
        int s = i >> 8, d = i & 255;
        src[std::size_t(4 * i)] = std::uint8_t(s), src[std::size_t(4 * i + 1)] = std::uint8_t(d);
        src[std::size_t(4 * i + 2)] = std::uint8_t(s ^ d), src[std::size_t(4 * i + 3)] = std::uint8_t(alpha);
        dst[std::size_t(3 * i)] = std::uint8_t(d), dst[std::size_t(3 * i + 1)] = std::uint8_t(s);
        dst[std::size_t(3 * i + 2)] = std::uint8_t(255 - s);
      }
      std::string difference = FirstDifferenceFromTheRule(src, dst, opacity);
      ASSERT_EQ(difference, "");
    }
  }
}

TEST(ImageBlend, EveryOpacityAndAlphaMatchesTheRuleOnEqualAndRandomColours) {
  // Equal source and destination colours make the exact value an integer,
  // where the rule's double arithmetic may fall one short.
  std::mt19937 rng(9);
  const int n = 128;
  std::vector<std::uint8_t> src(4 * n), dst(3 * n);
  for (int opacity = 0; opacity < 256; ++opacity) {
    for (int alpha = 0; alpha < 256; ++alpha) {
      for (int i = 0; i < n; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
          std::uint8_t d = std::uint8_t(rng());
          dst[std::size_t(3 * i + ch)] = d;
          src[std::size_t(4 * i + ch)] = i < n / 2 ? d : std::uint8_t(rng());
        }
        src[std::size_t(4 * i + 3)] = std::uint8_t(alpha);
      }
      std::string difference = FirstDifferenceFromTheRule(src, dst, opacity);
      ASSERT_EQ(difference, "");
    }
  }
}

TEST(ImageBlend, RandomRowsOfEveryLengthMatchTheRule) {
  // Lengths around the vector widths and the kernels' chunk of 4096 pixels.
  std::mt19937 rng(5);
  std::vector<int> lengths;
  for (int n = 0; n < 300; ++n) lengths.push_back(n);
  for (int n : {4095, 4096, 4097, 8192 + 33, 20000}) lengths.push_back(n);
  for (int n : lengths) {
    std::vector<std::uint8_t> src(std::size_t(4 * n)), dst(std::size_t(3 * n));
    for (auto& v : src) v = std::uint8_t(rng());
    for (auto& v : dst) v = std::uint8_t(rng());
    // Transparent and opaque pixels among the others, as in skins.
    for (int i = 0; i < n; ++i)
      if (rng() % 3 == 0) src[std::size_t(4 * i + 3)] = rng() % 2 ? 255 : 0;
    // In every other row the last pixels have equal colours, whole results
    // that the rule itself takes, up to the row's last byte.
    if (n % 2)
      for (int i = std::max(0, n - 20); i < n; ++i)
        for (int ch = 0; ch < 3; ++ch) src[std::size_t(4 * i + ch)] = dst[std::size_t(3 * i + ch)];
    int opacity = n % 5 == 0 ? 255 : int(rng() % 256);
    std::string difference = FirstDifferenceFromTheRule(src, dst, opacity);
    ASSERT_EQ(difference, "") << "length " << n;
  }
}

TEST(ImageBlend, OpacityZeroKeepsAndFullOpacityCopies) {
  TBitmap src, dst;
  Make32(src, 4, 4, {10, 20, 30, 255});
  Make24(dst, 4, 4, {200, 150, 100});
  BlendBitmap(&dst, TRect(0, 0, 4, 4), &src, TPoint(0, 0), 0);
  EXPECT_EQ(Px(dst, 3, 3)[0], 200);
  EXPECT_EQ(Px(dst, 3, 3)[2], 100);
  BlendBitmap(&dst, TRect(1, 1, 3, 3), &src, TPoint(0, 0), 255);
  EXPECT_EQ(Px(dst, 1, 1)[0], 10);
  EXPECT_EQ(Px(dst, 2, 2)[2], 30);
  EXPECT_EQ(Px(dst, 3, 3)[0], 200) << "outside the rectangle";
}

TEST(ImageBlend, ThirtyTwoBitDestinationBecomesTwentyFourBit) {
  TBitmap src, dst;
  Make32(src, 2, 2, {0, 0, 0, 0});
  Make32(dst, 2, 2, {1, 2, 3, 4});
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
  EXPECT_DEATH(BlendBitmapClipped(&dst, TRect(0, 0, 1, 1), &src24, TPoint(0, 0), 255),
               "Assertion failed: src->PixelFormat == pf32bit");
  EXPECT_DEATH(AlphaBlendBitmapClipped(&dst, TRect(0, 0, 1, 1), &src24, TPoint(0, 0), 255),
               "Assertion failed: layer->PixelFormat == pf32bit");
  TBitmap src32;
  Make32(src32, 2, 2, {0, 0, 0, 0});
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
      {vcl::pf24bit, 128, {150, 125, 100, 255}},   // constant only: s*k + d*(1-k)
  };
  for (const Case& c : cases) {
    TBitmap src, dst;
    Make32(src, 1, 1, {100, 50, 0, 128});
    src.SetPixelFormat(c.srcFormat);
    Make32(dst, 1, 1, {200, 200, 200, 255});
    AlphaBlendBitmap(&dst, TRect(0, 0, 1, 1), &src, TPoint(0, 0), std::uint8_t(c.opacity));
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
      Bgra p{std::uint8_t(rng() % (a + 1)), std::uint8_t(rng() % (a + 1)), std::uint8_t(rng() % (a + 1)), a};
      std::memcpy(Px(layer, x, y), p.data(), 4);
    }
  for (bool premultiplied : {false, true}) {
    TBitmap viaCanvas, direct;
    Make32(viaCanvas, 8, 8, {90, 80, 70, 255});
    Make32(direct, 8, 8, {90, 80, 70, 255});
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
      Make24(part, 6, 4, {90, 80, 70});
      BlendBitmapClipped(&part, TRect(0, 0, 6, 4), &layer, TPoint(1, 0), 200);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
          std::memcpy(Px(direct, 2 + x, 1 + y), Px(part, x, y), 3);
          Px(direct, 2 + x, 1 + y)[3] = 255;
        }
    }
    EXPECT_EQ(viaCanvas.PixelFormat(), vcl::pf32bit) << "the canvas's bitmap keeps its format";
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(std::memcmp(Px(viaCanvas, x, y), Px(direct, x, y), 4), 0) << premultiplied << " " << x << "," << y;
  }
}
