#pragma once
// Prints, after the usual table, every benchmark's processor time as a
// multiple of one baseline benchmark of the same run: ratios measured in one
// run hold on a noisy machine where absolute times do not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string baseline, std::string title) : m_baseline(std::move(baseline)), m_title(std::move(title)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred) m_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto base = m_times.find(m_baseline);
    if (base == m_times.end() || base->second <= 0) return;
    std::printf("\n%s:\n", m_title.c_str());
    for (const auto& [name, time] : m_times)
      if (name != m_baseline) std::printf("  %-45s %6.2fx\n", name.c_str(), time / base->second);
  }

 private:
  std::string m_baseline;
  std::string m_title;
  std::map<std::string, double> m_times;
};
