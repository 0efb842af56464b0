// Assertions stop the program naming their condition; debug output reaches
// standard error or a hook.
#include "platform/base/Assert.h"
#include "platform/base/Debug.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

// EXPECT_DEATH runs its statement in a child process and matches the pattern against what that
// child wrote to standard error, so the test itself survives. Both conditions are false: the first
// message must quote the condition's source text and the file, the second the text passed in its
// place.
TEST(AssertDeathTest, FailurePrintsConditionTextAndAborts) {
  int format = 24;
  EXPECT_DEATH(VL_ASSERT(format == 32), "Assertion failed: format == 32.*AssertDebugTest.cpp");
  EXPECT_DEATH(VL_ASSERT_TEXT(format == 32, "src->PixelFormat == pf32bit"),
               "Assertion failed: src->PixelFormat == pf32bit");
  VL_ASSERT(format == 24);  // a true condition does nothing
}

TEST(DebugOutput, HookReceivesLinesAndCanBeRemoved) {
  std::vector<std::string> lines;
  // The hook holds a reference to the local lines, so the previous hook has to be back in place
  // before this test returns.
  auto previous = win::SetDebugOutputHook([&](std::string_view line) { lines.emplace_back(line); });
  win::OutputDebugStringA("Matrix Receive Data: 1");
  // A null pointer still reaches the hook, as an empty line.
  win::OutputDebugStringA(nullptr);
  win::SetDebugOutputHook(previous);
  EXPECT_EQ(lines, (std::vector<std::string>{"Matrix Receive Data: 1", ""}));
}

TEST(DebugOutput, ReachesStandardErrorOnlyWhenAsked) {
  const char* before = std::getenv("VORLANE_DEBUG");
  // Copied at once, because the setenv and unsetenv calls below may invalidate the pointer from
  // getenv.
  const std::string saved = before ? before : "";
  // Unset, empty and "1" in turn; only the last lets the line through, with a newline added.
  for (const char* value : {static_cast<const char*>(nullptr), "", "1"}) {
    if (value)
      setenv("VORLANE_DEBUG", value, 1);
    else
      unsetenv("VORLANE_DEBUG");
    testing::internal::CaptureStderr();
    win::OutputDebugStringA("to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), value && *value ? "to stderr\n" : "")
        << (value ? value : "unset");
  }
  if (before)
    setenv("VORLANE_DEBUG", saved.c_str(), 1);
  else
    unsetenv("VORLANE_DEBUG");
}
