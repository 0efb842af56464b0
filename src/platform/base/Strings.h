#pragma once
// UTF-16 text and its conversion to and from UTF-8. The platform's "system
// ANSI code page" is UTF-8, so every narrow string in the platform is UTF-8.
#include <string>
#include <string_view>

namespace win {

// Converts UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);

// Converts UTF-8 to UTF-16. Every malformed sequence (stray continuation
// bytes, overlong forms, encoded surrogates, values beyond U+10FFFF, a
// sequence cut short) becomes one U+FFFD; the conversion never fails.
std::u16string FromUtf8(std::string_view text);

// ASCII-only case helpers: the platform's names (INI sections and keys,
// file extensions) compare and convert without regard to locale.
constexpr char16_t AsciiToUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
constexpr char16_t AsciiToLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b);

// Length of a zero-terminated UTF-16 string, reading at most `max` units.
std::size_t StrLenW(const char16_t* s, std::size_t max = std::u16string_view::npos);

}  // namespace win
