/*
 * Checks how pixels that differ from a key colour become a region, first for single rows and then
 * for whole bitmaps. Row cases go through both AppendRowRuns and AppendRowRunsLiteral, which must
 * agree; the larger bitmap tests then use the literal scan to collect the runs they expect. Those
 * runs are turned into a region in one call and compared with the result of
 * CreateRegionFromBitmap. A run is a rectangle one row high whose right and bottom edges are
 * exclusive, and each test deletes the regions it receives.
 */
#include "gui/util/RegionFromBitmap.h"

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using win::RECT;

// A COLORREF holds red in its low byte, while the pixel words below hold blue there. Magenta has
// equal red and blue and so reads the same in both; another key needs the two bytes swapped.
constexpr win::COLORREF kMagenta = win::RGB(0xFF, 0x00, 0xFF);
// Pixel words as read from memory: 0xAARRGGBB.
constexpr std::uint32_t K = 0xFFFF00FF;  // magenta, opaque
// Opaque like K, so the two differ in colour only.
constexpr std::uint32_t N = 0xFF102030;  // any other colour

// The scanner appends to the list it is given, so each call starts with a fresh one. The row
// number only sets the top and bottom of the runs, y and y + 1.
std::vector<RECT> Runs(const std::vector<std::uint32_t>& row, const gs::KeyColorRange& range, int y = 0) {
  std::vector<RECT> out;
  gs::AppendRowRuns(row.data(), int(row.size()), y, range, out);
  return out;
}

std::vector<RECT> LiteralRuns(const std::vector<std::uint32_t>& row, const gs::KeyColorRange& range, int y = 0) {
  std::vector<RECT> out;
  gs::AppendRowRunsLiteral(row.data(), int(row.size()), y, range, out);
  return out;
}

// A row of `width` non-key pixels with key pixels at the given columns.
std::vector<std::uint32_t> RowWithKeysAt(int width, std::initializer_list<int> keys) {
  std::vector<std::uint32_t> row(std::size_t(width), N);
  for (int x : keys) row[std::size_t(x)] = K;
  return row;
}

// In {K, N, N, K, N} a run opens at column 1 and closes at the key in column 3, giving 1..3; the
// next opens at 4 and is closed by the end of the row at 5. The long rows put keys and runs on the
// 64-pixel word and 4096-pixel chunk borders, where a run must neither split nor gain or lose a
// pixel.
TEST(RowRuns, RunsOfTheExampleRows) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> row;
    std::vector<RECT> runs;
  };
  const std::vector<Case> cases = {
      {"no key pixel", {N, N, N, N}, {{0, 7, 4, 8}}},
      {"only key pixels", {K, K, K}, {}},
      {"key, non-key, non-key, key, non-key", {K, N, N, K, N}, {{1, 7, 3, 8}, {4, 7, 5, 8}}},
      {"empty row", {}, {}},
      {"single non-key", {N}, {{0, 7, 1, 8}}},
      {"runs touching a word boundary",
       RowWithKeysAt(130, {63, 64, 128}),
       {{0, 7, 63, 8}, {65, 7, 128, 8}, {129, 7, 130, 8}}},
      {"a row exactly one word long", RowWithKeysAt(64, {0}), {{1, 7, 64, 8}}},
      {"run across the scan's chunk boundary", RowWithKeysAt(9000, {10, 8999}), {{0, 7, 10, 8}, {11, 7, 8999, 8}}},
      {"a row exactly two chunks long", RowWithKeysAt(8192, {4095}), {{0, 7, 4095, 8}, {4096, 7, 8192, 8}}},
  };
  const gs::KeyColorRange range(kMagenta, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Runs(c.row, range, 7), c.runs);
    EXPECT_EQ(LiteralRuns(c.row, range, 7), c.runs);
  }
}

TEST(KeyColorRange, ToleranceWidensUpwardOnlyAndIsCapped) {
  // Key red 0xF8, green 0x00, blue 0xF8 with tolerance 0x10 in every channel:
  // red and blue 0xF8..0xFF (capped, not wrapped) and green 0x00..0x10 are key.
  const gs::KeyColorRange range(win::RGB(0xF8, 0x00, 0xF8), win::RGB(0x10, 0x10, 0x10));
  struct Case {
    std::uint32_t pixel;  // 0xAARRGGBB
    bool key;
  };
  // 0xF8 + 0x10 is 0x108, which doesn't fit a byte, so the upper bound stays at 0xFF. Red 0xFF is
  // therefore key, while red 0x00 lies below 0xF8 and is not.
  const Case cases[] = {
      {0x00F800F8, true},  {0xFFFF10FF, true},  {0x7FFC08F9, true},  // inside, alpha ignored
      {0x00F700F8, false}, {0x00F800F7, false},                      // below the key in red or blue
      {0x00F811F8, false},                                           // green above key + tolerance
      {0x000000F8, false}, {0x00F80000, false},                      // a wrapped cap would take these
  };
  std::vector<std::uint32_t> row;
  for (const Case& c : cases) {
    EXPECT_EQ(range.IsKey(c.pixel), c.key) << std::hex << c.pixel;
    row.push_back(c.pixel);
  }
  // The three key pixels come first and the other five follow, so the cases laid out as one row
  // form a single run from column 3 to 8.
  const std::vector<RECT> expected{{3, 0, 8, 1}};
  EXPECT_EQ(LiteralRuns(row, range), expected);
  EXPECT_EQ(Runs(row, range), expected);
}

// ---- regions from bitmaps ---------------------------------------------------

class Bitmap {
 public:
  Bitmap(int width, int height, int bits = 32) : m_handle(win::CreateDIBitmap32(width, height, bits)) {}
  ~Bitmap() { win::DeleteObject(m_handle); }
  win::HBITMAP Handle() const { return m_handle; }
  // Copies four bytes per pixel straight into the bitmap's memory, so the bitmap must have 32 bits
  // and the row must be no longer than its width.
  void SetRow32(int y, const std::vector<std::uint32_t>& row) {
    std::memcpy(win::BitmapRow(m_handle, y), row.data(), row.size() * 4);
  }

 private:
  win::HBITMAP m_handle;
};

// The first call has no buffer and returns the number of rectangles; the second fills a vector of
// that size.
std::vector<RECT> RegionRects(win::HRGN rgn) {
  std::vector<RECT> rects(win::GetRegionRects(rgn, nullptr, 0));
  win::GetRegionRects(rgn, rects.data(), rects.size());
  return rects;
}

TEST(CreateRegionFromBitmap, ExampleRowsAndShapes) {
  Bitmap bmp(5, 3);
  bmp.SetRow32(0, {N, N, N, N, N});
  bmp.SetRow32(1, {K, N, N, K, N});
  bmp.SetRow32(2, {K, K, K, K, K});
  const win::HRGN rgn = gs::CreateRegionFromBitmap(bmp.Handle(), kMagenta, 0);
  ASSERT_TRUE(rgn);
  // Row 2 is all key and adds no rectangle, so the region ends at y = 2 although the bitmap is
  // three rows high.
  const std::vector<RECT> runs = {{0, 0, 5, 1}, {1, 1, 3, 2}, {4, 1, 5, 2}};
  const win::HRGN expected = win::CreateRegionFromRects(runs.data(), runs.size());
  EXPECT_TRUE(win::EqualRgn(rgn, expected));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool inRun = y == 0 || (y == 1 && (x == 1 || x == 2 || x == 4));
      EXPECT_EQ(win::PtInRegion(rgn, x, y) != 0, inRun) << x << "," << y;
    }
  }
  win::DeleteObject(expected);
  win::DeleteObject(rgn);
}

TEST(CreateRegionFromBitmap, OnlyKeyPixelsGiveAnEmptyRegionAndNoPixelsGiveNone) {
  Bitmap allKey(4, 2);
  allKey.SetRow32(0, {K, K, K, K});
  allKey.SetRow32(1, {K, 0x00FF00FF, K, K});  // alpha does not matter
  const win::HRGN empty = gs::CreateRegionFromBitmap(allKey.Handle(), kMagenta, 0);
  // An empty region is still a real object that the caller must delete, unlike the null returned
  // below when there are no pixels to scan.
  ASSERT_TRUE(empty);
  RECT box{1, 1, 1, 1};
  EXPECT_EQ(win::GetRgnBox(empty, &box), win::NULLREGION);
  win::DeleteObject(empty);

  EXPECT_FALSE(gs::CreateRegionFromBitmap(0, kMagenta, 0));
  // A 0 x 0 bitmap has a valid handle, so this reaches the size check and not the one for a null
  // handle.
  Bitmap none(0, 0);
  ASSERT_TRUE(none.Handle());
  EXPECT_FALSE(gs::CreateRegionFromBitmap(none.Handle(), kMagenta, 0));
  const win::HRGN notABitmap = win::CreateRectRgn(0, 0, 2, 2);
  // The types stop a region passed as a bitmap; its raw id still fails cleanly.
  EXPECT_FALSE(gs::CreateRegionFromBitmap(win::HBITMAP(notABitmap.Id()), kMagenta, 0));
  win::DeleteObject(notABitmap);
}

TEST(CreateRegionFromBitmap, MoreRunsThanOneBatchGiveTheUnionOfAllRuns) {
  // Every other column is key: 40 runs a row, 3200 runs in all.
  const int width = 80, height = 80;
  Bitmap bmp(width, height);
  std::vector<RECT> runs;
  const gs::KeyColorRange range(kMagenta, 0);
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint32_t> row(width);
    // The pattern shifts by one column from row to row, so pixels of neighbouring rows touch only
    // at their corners.
    for (int x = 0; x < width; ++x) row[std::size_t(x)] = (x + y) % 2 ? K : N;
    bmp.SetRow32(y, row);
    gs::AppendRowRunsLiteral(row.data(), width, y, range, runs);
  }
  // Guards the test itself: if the batch size grew past 3200, the joining of batches would no
  // longer be exercised.
  ASSERT_GT(runs.size(), gs::kRegionBatch);

  const win::HRGN rgn = gs::CreateRegionFromBitmap(bmp.Handle(), kMagenta, 0);
  const win::HRGN oneBatch = win::CreateRegionFromRects(runs.data(), runs.size());
  ASSERT_TRUE(rgn);
  EXPECT_TRUE(win::EqualRgn(rgn, oneBatch));
  // Stricter than EqualRgn: the rectangles must also come back in scan order, top to bottom and
  // left to right.
  EXPECT_EQ(RegionRects(rgn), runs);  // single pixels do not merge into bands
  win::DeleteObject(oneBatch);
  win::DeleteObject(rgn);
}

TEST(CreateRegionFromBitmap, APanelSizedSkinWithHolesGivesExactlyTheUnionOfItsRuns) {
  // Rounded corners, a key border and a few hundred small holes: thousands of
  // runs over several batches.
  const int width = 1019, height = 559, radius = 24;
  Bitmap bmp(width, height);
  // The fixed seed makes the generator repeat the same sequence, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::vector<std::vector<std::uint32_t>> rows(height, std::vector<std::uint32_t>(width, N));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Clamping finds the nearest corner centre; along the straight edges the distance in that
      // direction becomes 0. Pixel (3, 3) has centre (27, 27) and 24² + 24² = 1152 > 576, so it is
      // key, while (27, 3) gives exactly 576 and stays.
      const int cx = std::clamp(x, radius + 3, width - 4 - radius), cy = std::clamp(y, radius + 3, height - 4 - radius);
      const bool outside = x < 3 || y < 3 || x >= width - 3 || y >= height - 3 ||
                           (x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius;
      if (outside) rows[std::size_t(y)][std::size_t(x)] = K;
    }
  }
  for (int i = 0; i < 300; ++i) {
    // hx is at most 40 + 938 = 978 and hy at most 40 + 478 = 518, so a hole of 6 x 11 stays inside
    // the key border and the row vectors. Holes may overlap.
    const int hx = 40 + int(rng() % (width - 80)), hy = 40 + int(rng() % (height - 80));
    for (int y = hy; y < hy + 11; ++y)
      for (int x = hx; x < hx + 6; ++x) rows[std::size_t(y)][std::size_t(x)] = K;
  }
  std::vector<RECT> runs;
  const gs::KeyColorRange range(kMagenta, 0);
  for (int y = 0; y < height; ++y) {
    bmp.SetRow32(y, rows[std::size_t(y)]);
    gs::AppendRowRunsLiteral(rows[std::size_t(y)].data(), width, y, range, runs);
  }
  ASSERT_GT(runs.size(), 3000u);

  const win::HRGN rgn = gs::CreateRegionFromBitmap(bmp.Handle(), kMagenta, 0);
  const win::HRGN oneBatch = win::CreateRegionFromRects(runs.data(), runs.size());
  ASSERT_TRUE(rgn);
  EXPECT_TRUE(win::EqualRgn(rgn, oneBatch));
  // Compares with the pixels themselves, so this check doesn't depend on the literal scan that
  // produced the expected runs.
  for (int i = 0; i < 2000; ++i) {
    const int x = int(rng() % width), y = int(rng() % height);
    ASSERT_EQ(win::PtInRegion(rgn, x, y) != 0, rows[std::size_t(y)][std::size_t(x)] != K) << x << "," << y;
  }
  win::DeleteObject(oneBatch);
  win::DeleteObject(rgn);
}

TEST(CreateRegionFromBitmap, TwentyFourBitPicturesAreScannedAsTheir32BitCopy) {
  Bitmap bmp(5, 1, 24);
  std::uint8_t* row = win::BitmapRow(bmp.Handle(), 0);
  // 24-bit pixels lie in memory as blue, green, red without alpha. Columns 0 and 3 are magenta,
  // which leaves the runs 1..3 and 4..5.
  const std::uint8_t bgr[5][3] = {{0xFF, 0, 0xFF}, {1, 2, 3}, {4, 5, 6}, {0xFF, 0, 0xFF}, {7, 8, 9}};
  std::memcpy(row, bgr, sizeof bgr);
  const win::HRGN rgn = gs::CreateRegionFromBitmap(bmp.Handle(), kMagenta, 0);
  ASSERT_TRUE(rgn);
  EXPECT_EQ(RegionRects(rgn), (std::vector<RECT>{{1, 0, 3, 1}, {4, 0, 5, 1}}));
  win::DeleteObject(rgn);
}

TEST(CreateRegionFromBitmap, LeavesNoObjectBehind) {
  // 24 bits make the scan go through a temporary 32-bit copy, so there is a bitmap to clean up as
  // well.
  Bitmap bmp(70, 40, 24);
  const std::size_t regions = win::LiveGdiObjects(win::OBJ_REGION);
  const std::size_t bitmaps = win::LiveGdiObjects(win::OBJ_BITMAP);
  const std::size_t dcs = win::LiveGdiObjects(win::OBJ_MEMDC);
  const win::HRGN rgn = gs::CreateRegionFromBitmap(bmp.Handle(), kMagenta, 0);
  // The one extra region is the result, which belongs to the caller; regions made along the way
  // must be gone by now.
  EXPECT_EQ(win::LiveGdiObjects(win::OBJ_REGION), regions + 1);
  EXPECT_EQ(win::LiveGdiObjects(win::OBJ_BITMAP), bitmaps);
  EXPECT_EQ(win::LiveGdiObjects(win::OBJ_MEMDC), dcs);
  win::DeleteObject(rgn);
}

}  // namespace
