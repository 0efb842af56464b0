// Presenting a full 1019 x 559 panel frame to an X server (Xvfb started here),
// beside one plain XPutImage of the same pixels with no composing.
//
//   Present        the backend's presentation of the whole window (MIT-SHM when
//                  the server attaches it), waiting for the server
//   PaintPresent   a full frame through the window system: the window is
//                  invalidated, its WM_PAINT copies the frame into the surface,
//                  and the damage is presented
//   XPutImage      the reference
//
// Times are wall-clock: most of the work is the server's. Ratios to the
// reference are printed after the table; the goal for a frame is within 3x.
// Without Xvfb the benchmarks are skipped.
#include "platform/winsys/Backend.h"
#include "platform/winsys/Headless.h"
#include "platform/winsys/User.h"
#include "platform/winsys/x11/RawPut.h"
#include "platform/winsys/x11/X11Platform.h"
#include "../tests/support/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

using namespace win;

constexpr int kWidth = 1019;
constexpr int kHeight = 559;

testsupport::XvfbServer g_xvfb;
HWND g_window = 0;
HBITMAP g_frame = 0;

// A frame with something in every pixel, so that nothing compresses away.
HBITMAP MakeFrame() {
  HBITMAP bmp = CreateDIBitmap32(kWidth, kHeight, 32);
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = BitmapRow(bmp, y);
    for (int x = 0; x < kWidth; ++x) {
      row[x * 4 + 0] = BYTE(x * 7 + y);
      row[x * 4 + 1] = BYTE(y * 3);
      row[x * 4 + 2] = BYTE(x ^ y);
      row[x * 4 + 3] = 255;
    }
  }
  return bmp;
}

LRESULT FrameProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, g_frame);
    BitBlt(dc, 0, 0, kWidth, kHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

void Dispatch() {
  MSG msg;
  while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

bool SetUpDisplay() {
  std::string display = g_xvfb.Start();
  if (display.empty()) return false;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("VORLANE_PLATFORM", "x11", 1);
  RegisterX11Backend();
  if (std::strcmp(CurrentBackend().Name(), "x11") != 0) return false;
  WNDCLASSW cls;
  cls.lpfnWndProc = &FrameProc;
  cls.className = u"BenchFrame";
  RegisterClassW(cls);
  g_frame = MakeFrame();
  g_window = CreateWindowExW(0, u"BenchFrame", u"bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0);
  Dispatch();
  return g_window != 0;
}

void BM_XPutImage(benchmark::State& state) {
  if (!g_window) return state.SkipWithError("no X server (Xvfb) could be started");
  for (auto _ : state) x11::RawPutImage(g_window, g_frame);
}
BENCHMARK(BM_XPutImage)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Present(benchmark::State& state) {
  if (!g_window) return state.SkipWithError("no X server (Xvfb) could be started");
  for (auto _ : state) CurrentBackend().Present(g_window, 0);
}
BENCHMARK(BM_Present)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PaintPresent(benchmark::State& state) {
  if (!g_window) return state.SkipWithError("no X server (Xvfb) could be started");
  for (auto _ : state) {
    InvalidateRect(g_window, nullptr, FALSE);
    UpdateWindow(g_window);
  }
}
BENCHMARK(BM_PaintPresent)->UseRealTime()->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // One figure per benchmark: the median of repetitions when there are
    // some, else the single run.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      std::string name = r.run_name.function_name;
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median || (r.run_type == Run::RT_Iteration && !m_fromMedian.count(name))) {
        m_times[name] = r.GetAdjustedRealTime();
        if (median) m_fromMedian.insert(name);
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto base = m_times.find("BM_XPutImage");
    if (base == m_times.end() || base->second <= 0) return;
    std::printf("\nWall time per frame as a multiple of one XPutImage of the same pixels (goal: within 3x):\n");
    for (const auto& [name, time] : m_times)
      if (name != base->first) std::printf("  %-28s %6.2fx\n", name.c_str(), time / base->second);
  }

 private:
  std::map<std::string, double> m_times;
  std::set<std::string> m_fromMedian;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!SetUpDisplay()) std::fprintf(stderr, "bench_present: no X server could be started; skipping\n");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The window system lets go of the display before the server goes.
  headless::Reset();
  g_xvfb.Stop();
  return 0;
}
