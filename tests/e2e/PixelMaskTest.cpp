// The shape of colour-keyed and per-pixel-alpha windows: the region of kept
// pixels must hold exactly the pixels the rule keeps, whatever the runs look
// like. No X server is needed.
#include "platform/winsys/x11/PixelMask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace {

using namespace win;
using win::x11::KeptPixels;
using win::x11::MaskRule;

constexpr COLORREF kKey = RGB(0xFF, 0x00, 0xFF);

bool Kept(const BYTE* px, MaskRule rule) {
  if (rule == MaskRule::AnyAlpha) return px[3] != 0;
  return RGB(px[2], px[1], px[0]) != kKey;
}

// A bitmap where each pixel is the key (with a random alpha), transparent, or
// some other colour, in runs of random length so that rows sometimes repeat.
HBITMAP RandomPicture(std::mt19937& rng, int w, int h, int keyPercent) {
  HBITMAP bmp = CreateDIBitmap32(w, h, 32);
  std::uniform_int_distribution<int> pct(0, 99), len(1, 12), byte(0, 255);
  std::vector<BYTE> previous(std::size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    BYTE* row = BitmapRow(bmp, y);
    if (y > 0 && pct(rng) < 30) {
      std::memcpy(row, previous.data(), previous.size());
      continue;
    }
    for (int x = 0; x < w;) {
      int n = len(rng);
      int kind = pct(rng);
      BYTE px[4] = {BYTE(byte(rng)), BYTE(byte(rng)), BYTE(byte(rng)), 255};
      if (kind < keyPercent) {
        px[0] = 0xFF, px[1] = 0x00, px[2] = 0xFF, px[3] = BYTE(byte(rng));  // the key, any alpha
      } else if (kind < keyPercent + 15) {
        px[3] = 0;  // transparent, any colour
      }
      for (; n > 0 && x < w; --n, ++x) std::memcpy(row + x * 4, px, 4);
    }
    std::memcpy(previous.data(), row, previous.size());
  }
  return bmp;
}

TEST(PixelMask, TheRegionHoldsExactlyTheKeptPixels) {
  std::mt19937 rng(20261216);
  struct Case {
    int width, height, keyPercent;
    RECT area;
  };
  const Case cases[] = {
      {64, 48, 30, RECT{0, 0, 64, 48}},     {97, 31, 70, RECT{0, 0, 97, 31}},
      {50, 50, 0, RECT{0, 0, 50, 50}},       // nothing keyed
      {50, 50, 100, RECT{0, 0, 50, 50}},     // everything keyed
      {80, 60, 40, RECT{13, 7, 61, 44}},     // a part, as after a partial repaint
      {40, 40, 40, RECT{-10, -5, 100, 90}},  // an area larger than the picture
  };
  for (const Case& c : cases) {
    for (MaskRule rule : {MaskRule::NotKey, MaskRule::AnyAlpha}) {
      HBITMAP bmp = RandomPicture(rng, c.width, c.height, c.keyPercent);
      HRGN rgn = KeptPixels(bmp, c.area, rule, kKey);
      int wrong = 0;
      for (int y = -2; y < c.height + 2; ++y) {
        for (int x = -2; x < c.width + 2; ++x) {
          bool inArea = x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
          bool inside = x >= 0 && y >= 0 && x < c.width && y < c.height;
          bool want = inArea && inside && Kept(BitmapRow(bmp, y) + x * 4, rule);
          if (bool(PtInRegion(rgn, x, y)) != want) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << " key " << c.keyPercent << "% rule "
                          << (rule == MaskRule::NotKey ? "key" : "alpha");
      DeleteObject(rgn);
      DeleteObject(bmp);
    }
  }
}

TEST(PixelMask, RowsThatRepeatShareTheirRectangles) {
  // A rounded-corner shape: only the first and last rows differ.
  HBITMAP bmp = CreateDIBitmap32(100, 50, 32);
  for (int y = 0; y < 50; ++y) {
    BYTE* row = BitmapRow(bmp, y);
    for (int x = 0; x < 100; ++x) {
      bool corner = (y == 0 || y == 49) && (x < 2 || x >= 98);
      BYTE px[4] = {BYTE(corner ? 0xFF : 0x40), BYTE(corner ? 0x00 : 0x40), BYTE(corner ? 0xFF : 0x40), 255};
      std::memcpy(row + x * 4, px, 4);
    }
  }
  HRGN rgn = KeptPixels(bmp, RECT{0, 0, 100, 50}, MaskRule::NotKey, kKey);
  EXPECT_EQ(GetRegionRects(rgn, nullptr, 0), 3u) << "one band for the 48 equal rows";
  DeleteObject(rgn);
  DeleteObject(bmp);
}

TEST(PixelMask, NotAThirtyTwoBitPictureKeepsNothing) {
  HBITMAP bmp = CreateDIBitmap32(10, 10, 24);
  HRGN rgn = KeptPixels(bmp, RECT{0, 0, 10, 10}, MaskRule::NotKey, kKey);
  RECT box{};
  EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
  DeleteObject(rgn);
  DeleteObject(bmp);
  rgn = KeptPixels(0, RECT{0, 0, 10, 10}, MaskRule::AnyAlpha, 0);
  EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
  DeleteObject(rgn);
}

}  // namespace
