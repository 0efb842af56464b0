// The glow filter: the exact fast ApplyFilter beside the straightforward loop
// (one virtual Apply per output value), on the same text-like planes, in one
// run. Two sizes: the whole panel (1019 x 559, rows of captions, R = 8) and a
// caption (120 x 24, R = 3). Each instruction set the processor runs is
// measured on its own as well. Speed-ups over the straightforward loop are
// printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "gui/Painter/GlowFilter.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"

#include "IsaScope.h"

namespace {

struct Plane {
  int rows = 0;
  int columns = 0;
  IntensityPlane in = nullptr;
  IntensityPlane out = nullptr;
  ~Plane() {
    FreePlane(in, rows);
    FreePlane(out, rows);
  }
};

// White text on black, read back as grey: what the radiate painter filters.
// The panel plane holds rows of captions at height 15 with blank bands
// between them, like a monitor page; the caption plane one centred caption.
Plane* TextPlane(int width, int height, bool panel) {
  auto* plane = new Plane{height, width, AllocPlane(height, width), AllocPlane(height, width)};
  const win::HBITMAP bitmap = win::CreateDIBitmap32(width, height, 32);
  const win::HDC dc = win::CreateCompatibleDC(0);
  const win::HGDIOBJ oldBitmap = win::SelectObject(dc, bitmap);
  win::LOGFONTW lf;
  lf.lfHeight = 15;
  std::memcpy(lf.lfFaceName, u"Arial", sizeof u"Arial");
  const win::HFONT font = win::CreateFontIndirectW(&lf);
  const win::HGDIOBJ oldFont = win::SelectObject(dc, font);
  win::SetTextColor(dc, win::RGB(255, 255, 255));
  win::SetBkMode(dc, win::TRANSPARENT);
  if (panel) {
    const char16_t* captions[] = {
        u"CPU load 37 %   Memory 2.1 GB of 16 GB   Swap 0 B", u"Network eth0: 1.2 MB/s down, 140 kB/s up",
        u"Disk /dev/nvme0n1p2  412 GB free of 953 GB", u"Processes 312   Threads 1468   Uptime 3 days 04:12"};
    int i = 0;
    for (int y = 20; y + 20 < height; y += 34, ++i) {
      if (i % 5 == 4) continue;  // a wider gap now and then
      win::RECT r{24 + (i % 3) * 40, y, width - 24, y + 20};
      win::DrawTextW(dc, captions[i % 4], -1, &r, win::DT_SINGLELINE);
      win::RECT r2{width / 2 + 40, y, width - 24, y + 20};
      if (i % 2 == 0) win::DrawTextW(dc, captions[(i + 1) % 4], -1, &r2, win::DT_SINGLELINE);
    }
  } else {
    win::RECT r{3, 3, width - 3, height - 3};
    win::DrawTextW(dc, u"Settings and status", -1, &r, win::DT_SINGLELINE | win::DT_CENTER | win::DT_VCENTER);
  }
  for (int y = 0; y < height; ++y) {
    const win::BYTE* row = win::BitmapRow(bitmap, y);
    for (int x = 0; x < width; ++x) plane->in[y][x] = row[4 * x];
  }
  win::SelectObject(dc, oldFont);
  win::SelectObject(dc, oldBitmap);
  win::DeleteDC(dc);
  win::DeleteObject(bitmap);
  win::DeleteObject(font);
  return plane;
}

Plane& PanelPlane() {
  static Plane* p = TextPlane(1019, 559, true);
  return *p;
}
Plane& CaptionPlane() {
  static Plane* p = TextPlane(120, 24, false);
  return *p;
}

std::unique_ptr<NeighborWeightedFilter> Kernel(std::uint32_t radius) {
  OuterGlowFilterFactory factory;
  factory.SetStrength(192.0f / 255.0f);
  return factory.BuildFilter(radius);
}

void Straight(benchmark::State& state, Plane& (*plane)(), std::uint32_t radius) {
  Plane& p = plane();
  const auto filter = Kernel(radius);
  for (auto _ : state) {
    ApplyFilterStraight(*filter, p.in, 0, 0, p.rows, p.columns, p.out, 0, 0);
    benchmark::DoNotOptimize(p.out[0][0]);
  }
}

void Fast(benchmark::State& state, Plane& (*plane)(), std::uint32_t radius, const char* isa) {
  Plane& p = plane();
  const auto filter = Kernel(radius);
  const IsaScope ceiling(state, isa);
  if (!ceiling.Ok()) return;
  for (auto _ : state) {
    ApplyFilter(*filter, p.in, 0, 0, p.rows, p.columns, p.out, 0, 0);
    benchmark::DoNotOptimize(p.out[0][0]);
  }
}

constexpr const char* kAuto = "";
constexpr const char* kScalar = "portable";
constexpr const char* kSse2 = "sse2";
constexpr const char* kAvx2 = "avx2";
constexpr const char* kAvx512 = "avx512";

BENCHMARK_CAPTURE(Straight, panel_r8, &PanelPlane, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fast, panel_r8, &PanelPlane, 8, kAuto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fast, panel_r8_avx512, &PanelPlane, 8, kAvx512)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fast, panel_r8_avx2, &PanelPlane, 8, kAvx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fast, panel_r8_sse2, &PanelPlane, 8, kSse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fast, panel_r8_scalar, &PanelPlane, 8, kScalar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Straight, caption_r3, &CaptionPlane, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Fast, caption_r3, &CaptionPlane, 3, kAuto)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Fast, caption_r3_avx512, &CaptionPlane, 3, kAvx512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Fast, caption_r3_avx2, &CaptionPlane, 3, kAvx2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Fast, caption_r3_sse2, &CaptionPlane, 3, kSse2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Fast, caption_r3_scalar, &CaptionPlane, 3, kScalar)->Unit(benchmark::kMicrosecond);

// Prints each fast run as a speed-up over the straightforward loop on the
// same plane (the part of the name after the first underscore names it), in
// processor time, which a busy machine disturbs less than wall time.
class SpeedupReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!run.error_occurred) m_times[run.benchmark_name()] = run.GetAdjustedCPUTime() * Scale(run.time_unit);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSpeed-up over the straightforward loop:\n");
    for (const auto& [name, time] : m_times) {
      if (name.rfind("Fast/", 0) != 0) continue;
      const std::string rest = name.substr(5);
      const std::string plane = rest.substr(0, rest.find('_', rest.find('_') + 1));
      const auto base = m_times.find("Straight/" + plane);
      if (base != m_times.end()) std::printf("  %-28s %7.1fx\n", rest.c_str(), base->second / time);
    }
  }

 private:
  static double Scale(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1.0;
    }
  }
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SpeedupReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
