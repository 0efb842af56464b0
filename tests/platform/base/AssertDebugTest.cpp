// Assertions stop the program naming their condition; debug output reaches
// standard error or a hook.
#include "platform/base/Assert.h"
#include "platform/base/Debug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(AssertDeathTest, FailurePrintsConditionTextAndAborts) {
  int format = 24;
  EXPECT_DEATH(VL_ASSERT(format == 32), "Assertion failed: format == 32.*AssertDebugTest.cpp");
  EXPECT_DEATH(VL_ASSERT_TEXT(format == 32, "src->PixelFormat == pf32bit"),
               "Assertion failed: src->PixelFormat == pf32bit");
  VL_ASSERT(format == 24);  // a true condition does nothing
}

TEST(DebugOutput, HookReceivesLinesAndCanBeRemoved) {
  std::vector<std::string> lines;
  auto previous = win::SetDebugOutputHook([&](std::string_view line) { lines.emplace_back(line); });
  win::OutputDebugStringA("Matrix Receive Data: 1");
  win::OutputDebugStringA(nullptr);
  win::SetDebugOutputHook(previous);
  EXPECT_EQ(lines, (std::vector<std::string>{"Matrix Receive Data: 1", ""}));
  testing::internal::CaptureStderr();
  win::OutputDebugStringA("to stderr");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}
