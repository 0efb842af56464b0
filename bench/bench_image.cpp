// The 32-bit bitmap operations on a panel-sized bitmap (1019 x 559), each
// beside a memcpy of the same 32-bit pixels, and the platform blend beside a
// direct pixman composite of the same data. Two kinds of layer: skin-like
// (mostly transparent or opaque, soft edges, a translucent shadow) and
// random alpha. Ratios are printed after the table, from one run.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gui/Painter/PlaneOps.h"
#include "gui/graphics/PixelRows.h"
#include "gui/graphics/image.h"

namespace {

constexpr int kWidth = 1019;
constexpr int kHeight = 559;

enum Layer { kSkin, kRandom };

// A straight-alpha layer: skin-like or random alpha.
void FillLayer(vcl::TBitmap& b, Layer layer) {
  b.SetPixelFormat(vcl::pf32bit);
  b.SetSize(kWidth, kHeight);
  std::mt19937 rng(layer == kSkin ? 1 : 2);
  for (int y = 0; y < kHeight; ++y) {
    auto* p = static_cast<std::uint8_t*>(b.ScanLine(y));
    for (int x = 0; x < kWidth; ++x, p += 4) {
      int alpha;
      if (layer == kRandom) {
        alpha = int(rng() % 256);
      } else {
        // A rounded panel with a soft 6-pixel edge, a translucent shadow band
        // and transparent surroundings.
        int dx = std::max({40 - x, x - (kWidth - 41), 0}), dy = std::max({40 - y, y - (kHeight - 41), 0});
        int outside = std::max(dx, dy);
        alpha = outside == 0 ? 255 : outside < 6 ? 255 - outside * 42 : (outside < 20 && y > kHeight / 2) ? 60 : 0;
      }
      p[0] = std::uint8_t(rng()), p[1] = std::uint8_t(rng()), p[2] = std::uint8_t(rng());
      p[3] = std::uint8_t(alpha);
    }
  }
}

struct Data {
  vcl::TBitmap straight[2];                 // straight-alpha layers
  vcl::TBitmap premultiplied[2];            // the same, premultiplied
  vcl::TBitmap background24, background32;  // what the blends draw on
  vcl::TBitmap pristine24, pristine32;      // their original pixels
  std::vector<std::uint8_t> copyTarget;
  Data() {
    for (int l = 0; l < 2; ++l) {
      FillLayer(straight[l], Layer(l));
      premultiplied[l].Assign(&straight[l]);
      gs::PremultiplyBitmap(&premultiplied[l]);
      premultiplied[l].SetAlphaFormat(vcl::afPremultiplied);
    }
    background24.SetPixelFormat(vcl::pf24bit);
    background24.SetSize(kWidth, kHeight);
    background32.SetPixelFormat(vcl::pf32bit);
    background32.SetSize(kWidth, kHeight);
    std::mt19937 rng(3);
    for (int y = 0; y < kHeight; ++y) {
      auto* p24 = static_cast<std::uint8_t*>(background24.ScanLine(y));
      auto* p32 = static_cast<std::uint8_t*>(background32.ScanLine(y));
      for (int i = 0; i < 3 * kWidth; ++i) p24[i] = std::uint8_t(rng());
      for (int i = 0; i < 4 * kWidth; ++i) p32[i] = std::uint8_t(i % 4 == 3 ? 255 : rng());
    }
    pristine24.Assign(&background24);
    pristine32.Assign(&background32);
    copyTarget.resize(std::size_t(4) * kWidth * kHeight);
  }
  // Blending the same layer again and again would draw the background towards
  // the layer and change the mix of pixels; every round starts afresh.
  void Restore(benchmark::State& state) {
    state.PauseTiming();
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(background24.ScanLine(y), pristine24.ScanLine(y), std::size_t(3) * kWidth);
      std::memcpy(background32.ScanLine(y), pristine32.ScanLine(y), std::size_t(4) * kWidth);
    }
    state.ResumeTiming();
  }
};

Data& TheData() {
  static Data* data = new Data;
  return *data;
}

const vcl::TRect kAll(0, 0, kWidth, kHeight);

void Memcpy(benchmark::State& state) {
  Data& d = TheData();
  const void* src = d.straight[kRandom].ScanLine(0);
  for (auto _ : state) {
    std::memcpy(d.copyTarget.data(), src, d.copyTarget.size());
    benchmark::ClobberMemory();
  }
}

void BlendBitmap(benchmark::State& state, Layer layer, int opacity) {
  Data& d = TheData();
  for (auto _ : state) {
    d.Restore(state);
    gs::BlendBitmap(&d.background24, kAll, &d.straight[layer], vcl::TPoint(0, 0), std::uint8_t(opacity));
    benchmark::ClobberMemory();
  }
}

// Each blend kernel this processor runs, row by row; "portable" is the rule
// as a plain loop. (VORLANE_ISA lowers what BlendBitmap itself uses.)
void BlendKernel(benchmark::State& state, gs::pixel::BlendRowFn blend, Layer layer, int opacity) {
  Data& d = TheData();
  const gs::pixel::BlendFactors factors(static_cast<std::uint8_t>(opacity));
  for (auto _ : state) {
    d.Restore(state);
    for (int y = 0; y < kHeight; ++y)
      blend(static_cast<std::uint8_t*>(d.background24.ScanLine(y)),
            static_cast<const std::uint8_t*>(d.straight[layer].ScanLine(y)), kWidth, factors);
    benchmark::ClobberMemory();
  }
}

void PairedWithPixman(benchmark::State& state, gs::pixel::BlendRowFn blend, Layer layer, int opacity);

void RegisterBlendKernels() {
  const struct {
    const char* name;
    Layer layer;
    int opacity;
  } cases[] = {{"skin_255", kSkin, 255}, {"random_255", kRandom, 255}, {"random_200", kRandom, 200}};
  using Run = decltype(&BlendKernel);
  const std::pair<const char*, Run> runs[] = {{"BlendKernel/", BlendKernel}, {"PairedWithPixman/", PairedWithPixman}};
  for (const auto& [prefix, run] : runs)
    for (const auto& entry : gs::pixel::BlendRowKernels().Available())
      for (const auto& c : cases)
        benchmark::RegisterBenchmark((std::string(prefix) + win::detail::IsaName(entry.isa) + "/" + c.name).c_str(),
                                     run, entry.kernel, c.layer, c.opacity)
            ->Unit(benchmark::kMicrosecond);
}

void AlphaBlendBitmap(benchmark::State& state, Layer layer, int opacity) {
  Data& d = TheData();
  for (auto _ : state) {
    d.Restore(state);
    gs::AlphaBlendBitmap(&d.background32, kAll, &d.premultiplied[layer], vcl::TPoint(0, 0), std::uint8_t(opacity));
    benchmark::ClobberMemory();
  }
}

// A bitmap's pixels as a pixman image (no copy).
pixman_image_t* PixmanImage(vcl::TBitmap& b) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, static_cast<std::uint32_t*>(b.ScanLine(0)),
                                  4 * kWidth);
}

// The constant opacity as pixman's mask; none at full opacity.
pixman_image_t* PixmanOpacity(int opacity) {
  pixman_color_t k{0, 0, 0, std::uint16_t(opacity * 257)};
  return opacity == 255 ? nullptr : pixman_image_create_solid_fill(&k);
}

// The same composite straight through pixman: what the platform blend costs
// without handles, device contexts and clipping.
void PixmanComposite(benchmark::State& state, Layer layer, int opacity) {
  Data& d = TheData();
  pixman_image_t* src = PixmanImage(d.premultiplied[layer]);
  pixman_image_t* mask = PixmanOpacity(opacity);
  for (auto _ : state) {
    d.Restore(state);
    pixman_image_t* dst = PixmanImage(d.background32);
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
    pixman_image_unref(dst);
  }
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
}

// Each blend kernel and pixman's OVER on the same pixels, one after the other
// in every iteration, in processor time: the median of the per-iteration
// ratios (counter "x_pixman") shrugs off a machine whose load changes
// between separate benchmarks. The reported time is the kernel's.
void PairedWithPixman(benchmark::State& state, gs::pixel::BlendRowFn blend, Layer layer, int opacity) {
  Data& d = TheData();
  const gs::pixel::BlendFactors factors(static_cast<std::uint8_t>(opacity));
  pixman_image_t* src = PixmanImage(d.premultiplied[layer]);
  pixman_image_t* mask = PixmanOpacity(opacity);
  auto now = [] {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
  };
  // Each starts from its own background just restored, so that both find
  // their pixels equally in the caches.
  auto restore = [&](vcl::TBitmap& background, vcl::TBitmap& pristine, int bytes) {
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(background.ScanLine(y), pristine.ScanLine(y), std::size_t(bytes) * kWidth);
  };
  std::vector<double> ratios;
  for (auto _ : state) {
    state.PauseTiming();
    restore(d.background32, d.pristine32, 4);
    const double start = now();
    pixman_image_t* dst = PixmanImage(d.background32);
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    pixman_image_unref(dst);
    benchmark::ClobberMemory();
    const double pixman = now() - start;
    restore(d.background24, d.pristine24, 3);
    state.ResumeTiming();
    const double kernelStart = now();
    for (int y = 0; y < kHeight; ++y)
      blend(static_cast<std::uint8_t*>(d.background24.ScanLine(y)),
            static_cast<const std::uint8_t*>(d.straight[layer].ScanLine(y)), kWidth, factors);
    benchmark::ClobberMemory();
    ratios.push_back((now() - kernelStart) / pixman);
  }
  std::sort(ratios.begin(), ratios.end());
  if (!ratios.empty()) state.counters["x_pixman"] = ratios[ratios.size() / 2];
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
}

void PremultiplyBitmap(benchmark::State& state, Layer layer) {
  Data& d = TheData();
  vcl::TBitmap work;
  work.Assign(&d.straight[layer]);
  // Premultiplying in place keeps the alpha bytes, so each round costs the same.
  for (auto _ : state) {
    gs::PremultiplyBitmap(&work);
    benchmark::ClobberMemory();
  }
}

void PremultiplyLiteral(benchmark::State& state, Layer layer) {
  Data& d = TheData();
  vcl::TBitmap work;
  work.Assign(&d.straight[layer]);
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y)
      gs::pixel::PremultiplyRowLiteral(static_cast<std::uint8_t*>(work.ScanLine(y)), kWidth);
    benchmark::ClobberMemory();
  }
}

void GrayPlane(benchmark::State& state, Layer layer) {
  Data& d = TheData();
  for (auto _ : state) {
    IntensityPlane plane = MakeGrayPlane(&d.straight[layer], kAll);
    benchmark::DoNotOptimize(plane[0][0]);
    FreePlane(plane, kHeight);
  }
}

BENCHMARK(Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlendBitmap, skin_255, kSkin, 255)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlendBitmap, random_255, kRandom, 255)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlendBitmap, random_200, kRandom, 200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AlphaBlendBitmap, skin_255, kSkin, 255)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AlphaBlendBitmap, random_255, kRandom, 255)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AlphaBlendBitmap, random_200, kRandom, 200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PixmanComposite, skin_255, kSkin, 255)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PixmanComposite, random_255, kRandom, 255)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PixmanComposite, random_200, kRandom, 200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PremultiplyBitmap, skin, kSkin)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PremultiplyBitmap, random, kRandom)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PremultiplyLiteral, random, kRandom)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GrayPlane, skin, kSkin)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GrayPlane, random, kRandom)->Unit(benchmark::kMicrosecond);

// After the table: every operation as a multiple of memcpy, and the platform
// blend as a multiple of the direct pixman composite on the same data, in
// processor time, which a busy machine disturbs less than wall time. Run with
// --benchmark_repetitions=5 for medians.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the medians stand for each benchmark.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      m_times[run.run_name.str()] = run.GetAdjustedCPUTime();
      auto paired = run.counters.find("x_pixman");
      if (paired != run.counters.end()) m_paired[run.run_name.str()] = paired->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (!m_paired.empty()) {
      std::printf("\nEach kernel and pixman's OVER timed in turn, median of the iterations' ratios:\n");
      for (const auto& [name, ratio] : m_paired) std::printf("  %-40s %6.2fx\n", name.c_str(), ratio);
    }
    auto memcpy = m_times.find("Memcpy");
    if (memcpy == m_times.end()) return;
    std::printf("\nAs a multiple of memcpy of the same %d x %d 32-bit pixels:\n", kWidth, kHeight);
    for (const auto& [name, time] : m_times)
      if (name != "Memcpy") std::printf("  %-34s %6.2fx\n", name.c_str(), time / memcpy->second);
    // The straight blend onto 24-bit pixels and pixman's premultiplied OVER
    // onto 32-bit ones do the same work per pixel.
    std::printf("\nThe blends as a multiple of pixman's OVER on the same pixels:\n");
    for (const auto& [name, time] : m_times) {
      if (name.rfind("AlphaBlendBitmap/", 0) != 0 && name.rfind("BlendBitmap/", 0) != 0 &&
          name.rfind("BlendKernel/", 0) != 0)
        continue;
      auto pixman = m_times.find("PixmanComposite/" + name.substr(name.rfind('/') + 1));
      if (pixman != m_times.end()) std::printf("  %-34s %6.2fx\n", name.c_str(), time / pixman->second);
    }
  }

 private:
  std::map<std::string, double> m_times;
  std::map<std::string, double> m_paired;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterBlendKernels();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
