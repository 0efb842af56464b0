/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, with well-formed and
 * malformed text, and the ASCII-only case helpers.
 */
#include "platform/base/Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, RoundTripsEveryPlane) {
  // The characters take 1, 2, 3, 4 and 1 bytes in UTF-8; the emoji is a surrogate pair in UTF-16.
  const std::u16string text = u"A\u00e9\u20ac\U0001F600z";
  const std::string utf8 = win::ToUtf8(text);
  EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(win::FromUtf8(utf8), text);
}

TEST(Strings, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"a\x80z", u"a\uFFFDz"},              // stray continuation byte
      {"a\xC0\xAFz", u"a\uFFFD\uFFFDz"},    // C0 is never a lead byte
      {"a\xE0\x80\xAFz", u"a\uFFFDz"},      // overlong three-byte form
      {"a\xED\xA0\x80z", u"a\uFFFDz"},      // encoded surrogate
      {"a\xF4\x90\x80\x80z", u"a\uFFFDz"},  // beyond U+10FFFF
      {"a\xE2\x82", u"a\uFFFD"},            // cut short at the end
      {"a\xE2\x82z", u"a\uFFFDz"},          // cut short before ASCII
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  // A complete but forbidden sequence such as E0 80 AF gives one U+FFFD, while C0 AF gives two,
  // since C0 starts nothing and AF is then a stray.
  for (const auto& c : cases) EXPECT_EQ(win::FromUtf8(c.in), c.out) << c.in;
}

TEST(Strings, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(win::ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(win::ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Strings, AsciiCaseHelpersLeaveOtherLettersAlone) {
  EXPECT_TRUE(win::EqualsIgnoreAsciiCase(u"SeTuP", u"setup"));
  // Only ASCII letters are folded, so the small and capital e with acute stay different.
  EXPECT_FALSE(win::EqualsIgnoreAsciiCase(u"\u00e9", u"\u00c9"));
  EXPECT_FALSE(win::EqualsIgnoreAsciiCase(u"setup", u"setup "));
  EXPECT_EQ(win::AsciiToUpper(u'\u00e9'), u'\u00e9');
}

}  // namespace
