#pragma once
// The shared PNG test data lives beside the project (../shared/testdata). A
// checkout without it skips the tests that read it, saying so, rather than
// failing on a missing file.
#include <gtest/gtest.h>

#include <filesystem>

#define REQUIRE_TEST_DATA()                                                             \
  do {                                                                                  \
    if (!std::filesystem::is_directory(std::filesystem::path(VORLANE_TESTDATA) / "pngsuite")) \
      GTEST_SKIP() << "shared test data not found at " << VORLANE_TESTDATA;             \
  } while (0)
