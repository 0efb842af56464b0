// The region scan on a panel-sized skin, beside one memcpy of the same pixels.
//
// The skin is 1019 x 559: a magenta border and rounded corners around opaque
// content (about 560 runs); the second picture adds 300 small magenta holes
// (about 4000 runs). Ratios to the memcpy are printed after the table, in CPU
// time, which shared build machines disturb less than wall time.
#include "gui/util/RegionFromBitmap.h"
#include "platform/gdi/Gdi.h"

#include <benchmark/benchmark.h>

#include "IsaScope.h"
#include "RatioReporter.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1019;
constexpr int kHeight = 559;
// Pixels are 32-bit words with alpha on top, then red, green and blue, so the key colour needs its
// alpha byte set here, while the COLORREF below has none.
constexpr std::uint32_t kMagentaPixel = 0xFFFF00FF;
constexpr win::COLORREF kMagenta = win::RGB(0xFF, 0x00, 0xFF);

// Clamps the point to the rectangle of corner centres and compares squared distances, so no square
// root is needed. With inset 3 and radius 24, (3, 3) clamps to (27, 27): 576 + 576 exceeds 576, so
// it is outside. (500, 3) clamps to (500, 27): 0 + 576 does not, so straight edges stay inside.
bool OutsideRoundedRect(int x, int y, int inset, int radius) {
  const int left = inset, top = inset, right = kWidth - 1 - inset, bottom = kHeight - 1 - inset;
  if (x < left || x > right || y < top || y > bottom) return true;
  const int cx = x < left + radius ? left + radius : (x > right - radius ? right - radius : x);
  const int cy = y < top + radius ? top + radius : (y > bottom - radius ? bottom - radius : y);
  const int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy > radius * radius;
}

// The caller owns the returned bitmap and must delete it.
win::HBITMAP MakeSkin(int holes) {
  void* bits = nullptr;
  const win::HBITMAP bmp = win::CreateDIBitmap32(kWidth, kHeight, 32, &bits);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(win::BitmapRow(bmp, y));
    for (int x = 0; x < kWidth; ++x) {
      // Content close to magenta in places, so the range test cannot shortcut.
      const std::uint32_t content = 0xFF000000u | (std::uint32_t(200 + x % 56) << 16) | (std::uint32_t(y % 64) << 8) |
                                    std::uint32_t(180 + (x + y) % 76);
      row[x] = OutsideRoundedRect(x, y, 3, 24) ? kMagentaPixel : content;
    }
  }
  // The fixed seed puts the holes in the same places on every call, so benchmarks asking for 300
  // holes work on identical pictures.
  std::mt19937 rng(559);
  for (int i = 0; i < holes; ++i) {
    // hx lies in 40..978 and hy in 40..518, so a 6 x 11 hole ends by column 983 and row 528. The
    // writes below therefore need no bounds check, and holes stay clear of the border and corners.
    // Holes may overlap.
    const int hx = 40 + int(rng() % (kWidth - 80)), hy = 40 + int(rng() % (kHeight - 80));
    for (int y = hy; y < hy + 11; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(win::BitmapRow(bmp, y));
      for (int x = hx; x < hx + 6; ++x) row[x] = kMagentaPixel;
    }
  }
  return bmp;
}

std::size_t CountRuns(win::HBITMAP bmp) {
  std::vector<win::RECT> runs;
  const gs::KeyColorRange range(kMagenta, 0);
  for (int y = 0; y < kHeight; ++y) {
    gs::AppendRowRuns(reinterpret_cast<const std::uint32_t*>(win::BitmapRow(bmp, y)), kWidth, y, range, runs);
  }
  return runs.size();
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint32_t> src(std::size_t(kWidth) * kHeight, 0xFF336699), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    // Nothing reads dst, so without these two calls the compiler could drop the copy.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(src.size() * 4));
}
BENCHMARK(BM_Memcpy);

void RegionBench(benchmark::State& state, int holes, const char* isa) {
  const IsaScope ceiling(state, isa);
  // Leaves before the bitmap is made, so there is nothing to free.
  if (!ceiling.Ok()) return;
  const win::HBITMAP bmp = MakeSkin(holes);
  for (auto _ : state) {
    const win::HRGN rgn = gs::CreateRegionFromBitmap(bmp, kMagenta, 0);
    benchmark::DoNotOptimize(rgn);
    // Freeing the region is part of the timed work.
    win::DeleteObject(rgn);
  }
  // Counted by a separate scan after the loop, so it adds nothing to the measured time.
  state.counters["runs"] = double(CountRuns(bmp));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kWidth * kHeight * 4);
  win::DeleteObject(bmp);
}

void ScanBench(benchmark::State& state, int holes, const char* isa) {
  const IsaScope ceiling(state, isa);
  if (!ceiling.Ok()) return;
  const win::HBITMAP bmp = MakeSkin(holes);
  const gs::KeyColorRange range(kMagenta, 0);
  std::vector<win::RECT> runs;
  for (auto _ : state) {
    // clear() keeps the capacity, so later iterations measure scanning rather than vector growth.
    runs.clear();
    for (int y = 0; y < kHeight; ++y) {
      gs::AppendRowRuns(reinterpret_cast<const std::uint32_t*>(win::BitmapRow(bmp, y)), kWidth, y, range, runs);
    }
    benchmark::DoNotOptimize(runs.data());
  }
  win::DeleteObject(bmp);
}

// Only the region building from runs already found, batch by batch.
void BatchBench(benchmark::State& state, int holes) {
  const win::HBITMAP bmp = MakeSkin(holes);
  const gs::KeyColorRange range(kMagenta, 0);
  std::vector<win::RECT> runs;
  for (int y = 0; y < kHeight; ++y) {
    gs::AppendRowRuns(reinterpret_cast<const std::uint32_t*>(win::BitmapRow(bmp, y)), kWidth, y, range, runs);
  }
  for (auto _ : state) {
    win::HRGN result = 0;
    // The last batch may be short: with batches of 1000, 2500 runs would go in as 1000, 1000 and
    // 500.
    for (std::size_t first = 0; first < runs.size(); first += gs::kRegionBatch) {
      const win::HRGN part =
          win::CreateRegionFromRects(runs.data() + first, std::min(gs::kRegionBatch, runs.size() - first));
      // The first part becomes the result and must not be deleted here; each later part is merged
      // into it and then freed.
      if (!result) {
        result = part;
      } else {
        win::CombineRgn(result, result, part, win::RGN_OR);
        win::DeleteObject(part);
      }
    }
    benchmark::DoNotOptimize(result);
    win::DeleteObject(result);
  }
  win::DeleteObject(bmp);
}

BENCHMARK_CAPTURE(BatchBench, batches_only_300_holes, 300);
BENCHMARK_CAPTURE(RegionBench, skin, 0, "");
BENCHMARK_CAPTURE(RegionBench, skin_300_holes, 300, "");
// These two scan the same picture and differ only in the isa argument, so their times compare
// directly.
BENCHMARK_CAPTURE(ScanBench, runs_only_300_holes, 300, "");
BENCHMARK_CAPTURE(ScanBench, runs_only_300_holes_portable, 300, "portable");

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The first argument must match the name under which the memcpy benchmark is registered.
  RatioReporter reporter("BM_Memcpy", "CPU time as a multiple of one memcpy of the same pixels");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
