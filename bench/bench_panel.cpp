// The whole panel with the demo application on the headless backend: start-up
// to the first composed frame, resident memory after start-up, and a full
// repaint of the panel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/Main.h"
#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "platform/gdi/Gdi.h"
#include "platform/winsys/Headless.h"

namespace {

TMainForm* g_panel = nullptr;
double g_startMs = 0;
double g_rssMiB = 0;

double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kib = 0;
      status >> kib;
      return kib / 1024;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

// Starts the panel once per process, as the program does, from the staged
// program folder.
void StartOnce() {
  if (g_panel) return;
  win::SetProgramPathForTesting(win::FromUtf8(std::string(VORLANE_STAGE) + "/vorlane"));
  win::headless::Reset();
  const auto t0 = std::chrono::steady_clock::now();
  g_panel = StartPanel();
  win::HBITMAP frame = win::headless::Snapshot();  // composes everything pending
  const auto t1 = std::chrono::steady_clock::now();
  win::DeleteObject(frame);
  g_startMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
  g_rssMiB = ResidentMiB();
}

void BM_StartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) StartOnce();
  state.counters["start_ms"] = g_startMs;
  state.counters["rss_MiB"] = g_rssMiB;
}
BENCHMARK(BM_StartupToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FullPanelRepaint(benchmark::State& state) {
  StartOnce();
  for (auto _ : state) {
    win::RedrawWindow(g_panel->Handle(), nullptr, 0,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
    win::headless::Pump();
  }
}
BENCHMARK(BM_FullPanelRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
