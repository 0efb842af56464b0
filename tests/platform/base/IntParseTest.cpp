/*
 * Runs the string-to-integer functions over a table of texts, then over narrow and null input.
 * Each row states whether hexadecimal is allowed, whether the call succeeds and what it stores.
 */
#include "platform/base/IntParse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The sign is applied after the digits are read, so "-0x10" is 16 negated. 4294967297 is 2^32 + 1
// and wraps to 1, and 0xFFFFFFFF fills all 32 bits, which reads as -1.
TEST(IntParse, FollowsTheDescriptorRules) {
  struct Case {
    const char16_t* text;
    bool hex;
    bool ok;
    int value;
  } cases[] = {
      {u"42", false, true, 42},
      {u"  \t-17", false, true, -17},
      {u"+8", false, true, 8},
      {u"0x1F", true, true, 31},
      {u"0X1f", true, true, 31},
      {u"0x1F", false, true, 0},  // no hexadecimal: the 0, then 'x' stops
      {u"-0x10", true, true, -16},
      {u"12abc", true, true, 12},
      {u"0xg", true, true, 0},  // "0x" without a digit is just 0
      {u"abc", true, false, 0},
      {u"", false, false, 0},
      {u"-", false, false, 0},
      {u"--1", false, false, 0},
      {u" + 1", false, false, 0},  // blanks only before the sign
      {u"0xFFFFFFFF", true, true, -1},
      {u"4294967297", false, true, 1},            // wraps in 32 bits, never undefined
      {u"99999999999", false, true, 1215752191},  // 99999999999 mod 2^32
  };
  for (const auto& c : cases) {
    // No row expects 12345, so a failed parse must really store 0 to pass.
    int value = 12345;
    EXPECT_EQ(win::StrToIntExW(c.text, c.hex ? win::STIF_SUPPORT_HEX : win::STIF_DEFAULT, &value), c.ok ? 1 : 0)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(value, c.value);
  }
}

TEST(IntParse, NarrowAndNullInputs) {
  int value = 7;
  // 2 * 16 + 10 = 42, after a leading blank.
  EXPECT_EQ(win::StrToIntExA(" 0x2a", win::STIF_SUPPORT_HEX, &value), win::TRUE);
  EXPECT_EQ(value, 42);
  // Null text fails and still stores 0 over the earlier 42.
  EXPECT_EQ(win::StrToIntExA(nullptr, 0, &value), win::FALSE);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(win::StrToIntExW(u"1", 0, nullptr), win::FALSE);
}

}  // namespace
