// The whole panel with the demo application: on the headless backend,
// start-up to the first composed frame and a full repaint of the panel; on X11
// (an Xvfb of its own), the resident memory of the staged panel program after
// start-up, read from /proc as for any other program on the display.
//
// Goal for resident memory: at most 20 MiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Main.h"
#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "platform/gdi/Gdi.h"
#include "platform/winsys/Headless.h"
#include "../tests/support/XvfbServer.h"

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

// ---- resident memory of the panel program on X11 ---------------------------------

constexpr double kResidentGoalMiB = 20;

// The kB figures of /proc/PID/status by key ("VmRSS", "RssAnon", ...).
std::map<std::string, double> StatusKiB(pid_t pid) {
  std::map<std::string, double> out;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string key;
    double value = 0;
    if (fields >> key >> value && key.size() > 1 && key.back() == ':') out[key.substr(0, key.size() - 1)] = value;
  }
  return out;
}

// Resident kB of the heap and of the shared memory segments (presentation
// images), summed over /proc/PID/smaps.
void SmapsKiB(pid_t pid, double& heap, double& sysv) {
  heap = sysv = 0;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line;
  double* current = nullptr;
  while (std::getline(smaps, line)) {
    if (line.empty()) continue;
    if (line.compare(0, 4, "Rss:") == 0) {
      if (current) *current += std::stod(line.substr(4));
    } else if (line.find(':') == std::string::npos || line.find(' ') < line.find(':')) {
      // A mapping's header: "start-end perms offset dev inode [path]".
      current = line.find("[heap]") != std::string::npos  ? &heap
                : line.find("/SYSV") != std::string::npos ? &sysv
                                                          : nullptr;
    }
  }
}

// Starts the staged panel on `display` and returns its pid, or -1.
pid_t SpawnPanel(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "VORLANE_PLATFORM=", 17) != 0) env.emplace_back(*e);
  }
  env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = std::string(VORLANE_STAGE) + "/vorlane";
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Start-up has settled when the resident size stayed within 64 kB for a whole
// second; false when the panel ended or never settled.
bool WaitUntilSettled(pid_t pid) {
  using namespace std::chrono_literals;
  double last = -1;
  int steady = 0;
  for (int tick = 0; tick < 300; ++tick) {
    std::this_thread::sleep_for(100ms);
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    const double rss = StatusKiB(pid)["VmRSS"];
    steady = rss > 0 && last >= 0 && rss - last < 64 && last - rss < 64 ? steady + 1 : 0;
    if (steady >= 10) return true;
    last = rss;
  }
  return false;
}

double g_panelRssMiB = 0;

void BM_ResidentMemoryOnX11(benchmark::State& state) {
  testsupport::XvfbServer xvfb;
  const std::string display = xvfb.Start();
  if (display.empty()) return state.SkipWithError("no X server (Xvfb) could be started");
  const pid_t panel = SpawnPanel(display);
  if (panel <= 0) return state.SkipWithError("the staged panel program could not be started");
  bool settled = false;
  for (auto _ : state) settled = WaitUntilSettled(panel);
  std::map<std::string, double> status = StatusKiB(panel);
  double heap = 0, sysv = 0;
  SmapsKiB(panel, heap, sysv);
  kill(panel, SIGTERM);
  waitpid(panel, nullptr, 0);
  if (!settled) return state.SkipWithError("the panel ended or its start-up did not settle");
  g_panelRssMiB = status["VmRSS"] / 1024;
  state.counters["rss_MiB"] = g_panelRssMiB;
  state.counters["anon_MiB"] = status["RssAnon"] / 1024;
  state.counters["heap_MiB"] = heap / 1024;
  state.counters["file_MiB"] = status["RssFile"] / 1024;
  state.counters["shm_MiB"] = sysv / 1024;
  state.counters["goal_MiB"] = kResidentGoalMiB;
}
BENCHMARK(BM_ResidentMemoryOnX11)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_panelRssMiB > 0)
    std::printf("\nResident memory of the panel on X11 after start-up: %.1f MiB (goal: at most %.0f MiB)\n",
                g_panelRssMiB, kResidentGoalMiB);
  return 0;
}
