// The instruction-set ceiling that chooses every kernel table's entry.
#include "platform/base/Cpu.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using win::detail::Isa;

TEST(IsaCeiling, NamesRoundTripAndUnknownNamesAreNone) {
  // Every value in kIsas must survive the trip from value to name and back.
  for (Isa isa : win::detail::kIsas) EXPECT_EQ(win::detail::IsaByName(win::detail::IsaName(isa)), isa);
  // Matching is exact: upper case, a trailing blank or a shortened name each give nullopt.
  for (const char* name : {"", "AVX2", "avx", "avx2 ", "sse3"}) EXPECT_EQ(win::detail::IsaByName(name), std::nullopt);
}

TEST(IsaCeiling, IsCappedAtTheProcessorAndRestoredByNone) {
  // The starting ceiling can already be lowered by VORLANE_ISA, so it is remembered here and not
  // assumed to be WidestIsa().
  const Isa start = win::detail::IsaCeiling();
  // A ceiling above what the processor runs is cut to the widest set it has.
  win::detail::SetIsaCeiling(Isa::kAvx512Vbmi);
  EXPECT_EQ(win::detail::IsaCeiling(), win::detail::WidestIsa());
  EXPECT_TRUE(win::detail::ProcessorRuns(win::detail::IsaCeiling()));
  win::detail::SetIsaCeiling(Isa::kPortable);
  EXPECT_EQ(win::detail::IsaCeiling(), Isa::kPortable);
  win::detail::SetIsaCeiling(std::nullopt);
  EXPECT_EQ(win::detail::IsaCeiling(), start);
}

// A table with entries the processor may lack hands out the widest one at or
// below the ceiling.
void Portable() {}
// The functions are not called: Get() is compared with the address of Portable, and the other
// entries are told apart by their isa.
void Sse2() {}
void Avx512() {}

TEST(KernelTable, ChoosesTheWidestEntryAtOrBelowTheCeiling) {
  // The table has no AVX2 entry, so a ceiling of kAvx2 has to fall back to kSse2.
  constexpr win::detail::KernelTable<void (*)()> table{
      {Isa::kPortable, Portable}, {Isa::kSse2, Sse2}, {Isa::kAvx512, Avx512}};
  win::detail::SetIsaCeiling(Isa::kPortable);
  EXPECT_EQ(table.Get(), Portable);
  // Without AVX2 the ceiling would be capped lower than asked, and the gap in the table would not
  // be exercised.
  if (win::detail::ProcessorRuns(Isa::kAvx2)) {
    win::detail::SetIsaCeiling(Isa::kAvx2);
    EXPECT_EQ(table.Chosen().isa, Isa::kSse2);
  }
  win::detail::SetIsaCeiling(Isa::kAvx512Vbmi);
  EXPECT_EQ(table.Chosen().isa, win::detail::ProcessorRuns(Isa::kAvx512) ? Isa::kAvx512
                                : win::detail::ProcessorRuns(Isa::kSse2) ? Isa::kSse2
                                                                         : Isa::kPortable);
  // The available entries run up to the chosen one, which comes last.
  EXPECT_EQ(table.Available().back().isa, table.Chosen().isa);
  // The ceiling outlives the test, so it goes back to its starting value for the tests that
  // follow.
  win::detail::SetIsaCeiling(std::nullopt);
}

// The environment sets the ceiling at start, in a child that reads it afresh.
TEST(IsaCeilingDeathTest, TheEnvironmentLowersTheStartingCeiling) {
  // The threadsafe style executes the test program again for the child, where a plain fork would
  // inherit whatever ceiling the parent had already settled on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("VORLANE_ISA", "portable", 1);
  // The comparison travels back as the exit status: 0 for equal, 1 for different.
  EXPECT_EXIT(std::exit(win::detail::IsaCeiling() == Isa::kPortable ? 0 : 1), testing::ExitedWithCode(0), "");
  // An unknown name leaves the ceiling at the widest set and is reported on standard error.
  setenv("VORLANE_ISA", "sse9", 1);
  EXPECT_EXIT(std::exit(win::detail::IsaCeiling() == win::detail::WidestIsa() ? 0 : 1), testing::ExitedWithCode(0),
              "no instruction set is called \"sse9\"");
  unsetenv("VORLANE_ISA");
}

}  // namespace
