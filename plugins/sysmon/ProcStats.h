#pragma once
// Reading the system's figures from /proc. Every reader takes the file's text,
// so damaged or unexpected content is handled in one place: a figure that
// cannot be read is reported as missing, never guessed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sysmon {

// Cumulative CPU time of the "cpu" line of /proc/stat, in clock ticks.
struct CpuTimes {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

struct MemoryInfo {
  std::uint64_t totalKiB = 0;
  std::uint64_t availableKiB = 0;
};

struct LoadAverage {
  double one = 0, five = 0, fifteen = 0;
  unsigned running = 0, tasks = 0;
};

std::optional<CpuTimes> ParseCpuTimes(std::string_view procStat);
std::optional<MemoryInfo> ParseMemoryInfo(std::string_view procMeminfo);
std::optional<LoadAverage> ParseLoadAverage(std::string_view procLoadavg);
std::optional<double> ParseUptimeSeconds(std::string_view procUptime);

// Busy share in percent between two samples; missing when the counters did
// not advance or went backwards (a wrapped or reset counter).
std::optional<double> CpuUsagePercent(const CpuTimes& before, const CpuTimes& after);

// The whole of a small file, at most `limit` bytes; missing when unreadable.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit = 64 * 1024);

}  // namespace sysmon
