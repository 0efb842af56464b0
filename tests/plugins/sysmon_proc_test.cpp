/*
 * Feeds fixed text in the format of the Linux /proc files to the parsers and checks both the
 * numbers and the refusals: damaged text must give an empty result. The last test reads the real
 * /proc/stat, so it needs a Linux system.
 */
#include "ProcStats.h"

#include <gtest/gtest.h>

namespace sysmon {
namespace {

TEST(ProcStats, CpuTimesFromStatLine) {
  auto t = ParseCpuTimes("cpu  100 5 50 800 20 3 2 0 0 0\ncpu0 1 2 3 4\n");
  ASSERT_TRUE(t);
  // 100 + 5 + 50 + 800 + 20 + 3 + 2 = 980; without 800 idle and 20 iowait, 160 are busy. The cpu0
  // line adds nothing.
  EXPECT_EQ(t->total, 980u);
  EXPECT_EQ(t->busy, 160u);  // idle and iowait are not busy
}

TEST(ProcStats, DamagedInputIsMissingNotGuessed) {
  // The last entry begins with the largest 64-bit value twice, so a plain sum would wrap around.
  const char* stats[] = {"", "cpu0 1 2 3 4\n", "cpu 1 2\n", "cpu x y z w\n",
                         "cpu 18446744073709551615 18446744073709551615 1 1\n"};
  for (const char* s : stats) EXPECT_FALSE(ParseCpuTimes(s)) << s;
  // Well-formed numbers are refused too when the total is zero or less than the available amount.
  const char* meminfo[] = {"", "MemTotal: 100 kB\n", "MemTotal: 0 kB\nMemAvailable: 0 kB\n",
                           "MemTotal: 10 kB\nMemAvailable: 20 kB\n", "MemTotal: abc\nMemAvailable: 1\n"};
  for (const char* s : meminfo) EXPECT_FALSE(ParseMemoryInfo(s)) << s;
  const char* loadavg[] = {"", "0.5 0.4", "-1 0 0 1/2 3", "nan 1 1 1/2 3", "inf 1 1"};
  for (const char* s : loadavg) EXPECT_FALSE(ParseLoadAverage(s)) << s;
}

TEST(ProcStats, MemoryAndLoad) {
  auto m = ParseMemoryInfo("MemTotal:       16000000 kB\nMemFree: 1 kB\nMemAvailable:    4000000 kB\n");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->totalKiB, 16000000u);
  EXPECT_EQ(m->availableKiB, 4000000u);
  auto l = ParseLoadAverage("0.52 0.58 0.59 3/467 12345\n");
  ASSERT_TRUE(l);
  EXPECT_DOUBLE_EQ(l->one, 0.52);
  EXPECT_DOUBLE_EQ(l->fifteen, 0.59);
  EXPECT_EQ(l->running, 3u);
  EXPECT_EQ(l->tasks, 467u);
}

TEST(ProcStats, UsageNeedsAdvancingCounters) {
  // Each pair is {busy, total}: busy grew by 50 while total grew by 100, hence 50 percent.
  EXPECT_DOUBLE_EQ(*CpuUsagePercent({100, 1000}, {150, 1100}), 50.0);
  EXPECT_FALSE(CpuUsagePercent({100, 1000}, {100, 1000}));  // no time passed
  EXPECT_FALSE(CpuUsagePercent({100, 1000}, {90, 1100}));   // counter went back
  EXPECT_FALSE(CpuUsagePercent({100, 1000}, {300, 1100}));  // busy beyond total
}

TEST(ProcStats, ReadsTheRealFiles) {
  auto stat = ReadSmallFile("/proc/stat");
  ASSERT_TRUE(stat);
  EXPECT_TRUE(ParseCpuTimes(*stat));
  EXPECT_FALSE(ReadSmallFile("/nonexistent/file"));
}

}  // namespace
}  // namespace sysmon
