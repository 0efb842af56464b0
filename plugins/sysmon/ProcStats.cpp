/*
 * Turns the text of /proc files into figures, and two processor samples into a percentage. The
 * parsers share helpers that take a view of the text and cut off what they have read, so
 * successive calls walk along a line. A required field that is absent or malformed makes the whole
 * result missing. Nothing is remembered between calls: the caller keeps the earlier CpuTimes
 * sample.
 */
#include "ProcStats.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <cstdint>

namespace sysmon {
namespace {

// Newlines are not skipped, so a number is not taken from the following line.
std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Reads one unsigned decimal number at the front of `s` and consumes it.
std::optional<std::uint64_t> TakeUnsigned(std::string_view& s) {
  s = SkipBlanks(s);
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A number too large for 64 bits also sets `ec` and counts as missing.
  if (ec != std::errc() || end == s.data()) return std::nullopt;
  s.remove_prefix(std::size_t(end - s.data()));
  return v;
}

std::optional<double> TakeDouble(std::string_view& s) {
  s = SkipBlanks(s);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars accepts "inf" and "nan" as numbers, hence the extra test.
  if (ec != std::errc() || end == s.data() || !std::isfinite(v)) return std::nullopt;
  s.remove_prefix(std::size_t(end - s.data()));
  return v;
}

// Returns the rest of the first matching line, or an empty view when no line matches.
std::string_view LineStartingWith(std::string_view text, std::string_view prefix) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.substr(0, prefix.size()) == prefix) return line.substr(prefix.size());
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return {};
}

}  // namespace

std::optional<CpuTimes> ParseCpuTimes(std::string_view procStat) {
  // The blank in the prefix keeps the per-core lines ("cpu0", "cpu1") from matching.
  std::string_view line = LineStartingWith(procStat, "cpu ");
  if (line.empty()) return std::nullopt;
  // user nice system idle iowait irq softirq steal; guest times are already
  // counted in user and nice.
  std::uint64_t fields[8] = {};
  int n = 0;
  for (; n < 8; ++n) {
    auto v = TakeUnsigned(line);
    if (!v) break;
    fields[n] = *v;
  }
  // Idle is the fourth field, so fewer than four give no usable split; later fields may be absent.
  if (n < 4) return std::nullopt;
  CpuTimes t;
  for (int i = 0; i < n; ++i) {
    if (t.total > UINT64_MAX - fields[i]) return std::nullopt;
    t.total += fields[i];
  }
  // Both summands are part of the checked total, so the subtraction cannot wrap. Fields 100 0 50
  // 800 50 give total 1000, idle 850, busy 150.
  std::uint64_t idle = fields[3] + (n > 4 ? fields[4] : 0);
  t.busy = t.total - idle;
  return t;
}

std::optional<MemoryInfo> ParseMemoryInfo(std::string_view procMeminfo) {
  std::string_view total = LineStartingWith(procMeminfo, "MemTotal:");
  std::string_view avail = LineStartingWith(procMeminfo, "MemAvailable:");
  auto t = TakeUnsigned(total);
  auto a = TakeUnsigned(avail);
  // A zero total is refused because callers divide by it.
  if (!t || !a || *t == 0 || *a > *t) return std::nullopt;
  return MemoryInfo{*t, *a};
}

std::optional<LoadAverage> ParseLoadAverage(std::string_view s) {
  LoadAverage l;
  auto one = TakeDouble(s), five = TakeDouble(s), fifteen = TakeDouble(s);
  if (!one || !five || !fifteen || *one < 0 || *five < 0 || *fifteen < 0) return std::nullopt;
  l.one = *one;
  l.five = *five;
  l.fifteen = *fifteen;
  auto running = TakeUnsigned(s);
  // The counts, written like "2/345", are optional: unless both parse, both stay zero.
  if (running && !s.empty() && s.front() == '/') {
    s.remove_prefix(1);
    if (auto tasks = TakeUnsigned(s)) {
      l.running = unsigned(*running);
      l.tasks = unsigned(*tasks);
    }
  }
  return l;
}

std::optional<double> ParseUptimeSeconds(std::string_view s) {
  auto v = TakeDouble(s);
  if (!v || *v < 0) return std::nullopt;
  return v;
}

std::optional<double> CpuUsagePercent(const CpuTimes& before, const CpuTimes& after) {
  if (after.total <= before.total || after.busy < before.busy) return std::nullopt;
  std::uint64_t total = after.total - before.total;
  std::uint64_t busy = after.busy - before.busy;
  // Happens when the idle share went backwards. Otherwise, going from 150 of 1000 to 200 of 1200
  // gives 50 of 200, or 25 percent.
  if (busy > total) return std::nullopt;
  return 100.0 * double(busy) / double(total);
}

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text;
  char buf[4096];
  std::size_t n;
  while (text.size() < limit && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
    text.append(buf, std::min(n, limit - text.size()));
  std::fclose(f);
  return text;
}

}  // namespace sysmon
