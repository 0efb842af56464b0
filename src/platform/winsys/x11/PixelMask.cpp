// Kept pixels as a region: each row is cut into runs of kept pixels, and a row
// whose runs equal the row above only lengthens the rectangles of that row, so
// a shape with straight sides costs a handful of rectangles.
#include "platform/winsys/x11/PixelMask.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace win::x11 {
namespace {

struct Run {
  LONG left, right;
  bool operator==(const Run&) const = default;
};

// The 32-bit value a pixel is compared with, and the bits compared.
struct Test {
  std::uint32_t mask;
  std::uint32_t value;
  bool keepEqual;
};

Test MakeTest(MaskRule rule, COLORREF key) {
  if (rule == MaskRule::AnyAlpha) return {0xFF000000u, 0, false};
  // Pixels are stored blue, green, red, alpha: as a little-endian word the key
  // 0x00BBGGRR becomes 0x00RRGGBB.
  std::uint32_t rgb = (std::uint32_t(GetRValue(key)) << 16) | (std::uint32_t(GetGValue(key)) << 8) | GetBValue(key);
  return {0x00FFFFFFu, rgb, false};
}

void RowRuns(const BYTE* row, LONG left, LONG right, const Test& t, std::vector<Run>& out) {
  out.clear();
  LONG x = left;
  while (x < right) {
    std::uint32_t px;
    while (x < right) {
      std::memcpy(&px, row + x * 4, 4);
      if (((px & t.mask) == t.value) == t.keepEqual) break;
      ++x;
    }
    if (x == right) break;
    LONG start = x;
    while (x < right) {
      std::memcpy(&px, row + x * 4, 4);
      if (((px & t.mask) == t.value) != t.keepEqual) break;
      ++x;
    }
    out.push_back({start, x});
  }
}

}  // namespace

HRGN KeptPixels(HBITMAP pixels, RECT area, MaskRule rule, COLORREF key) {
  BITMAP bm{};
  if (!pixels || !GetObject(pixels, sizeof bm, &bm) || bm.bmBitsPixel != 32) return CreateRectRgn(0, 0, 0, 0);
  RECT bounds{0, 0, bm.bmWidth, bm.bmHeight};
  if (!IntersectRect(&area, &area, &bounds)) return CreateRectRgn(0, 0, 0, 0);
  Test t = MakeTest(rule, key);
  std::vector<RECT> rects;
  std::vector<Run> runs, previous;
  std::size_t bandStart = 0;  // first rectangle of the rows that share `previous`
  for (LONG y = area.top; y < area.bottom; ++y) {
    RowRuns(BitmapRow(pixels, int(y)), area.left, area.right, t, runs);
    if (y > area.top && runs == previous) {
      for (std::size_t i = bandStart; i < rects.size(); ++i) rects[i].bottom = y + 1;
      continue;
    }
    bandStart = rects.size();
    for (const Run& r : runs) rects.push_back(RECT{r.left, y, r.right, y + 1});
    std::swap(runs, previous);
  }
  return CreateRegionFromRects(rects.data(), rects.size());
}

}  // namespace win::x11
