/*
 * Reads 32-bit integers from the start of narrow or UTF-16 text. One template, Parse, scans both
 * character types and reports text without digits as an empty optional. ParseInt passes that
 * optional on, while StrToIntEx turns it into a BOOL and an out value.
 */
#include "platform/base/IntParse.h"

#include <string>

namespace win {

namespace {

constexpr bool IsBlank(char32_t c) { return c == u' ' || c == u'\t'; }

int HexDigit(char32_t c) {
  if (c >= u'0' && c <= u'9') return int(c - u'0');
  if (c >= u'a' && c <= u'f') return int(c - u'a' + 10);
  if (c >= u'A' && c <= u'F') return int(c - u'A' + 10);
  return -1;
}

template <typename Char>
std::optional<std::int32_t> Parse(std::basic_string_view<Char> s, bool allowHex) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(char32_t(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == Char('-') || s[i] == Char('+'))) {
    negative = s[i] == Char('-');
    ++i;
  }
  // Unsigned arithmetic wraps without undefined behaviour.
  std::uint32_t value = 0;
  // Tells the number 0 from a lack of digits: "0" yields 0, while "" or a lone "+" yields no
  // value.
  bool any = false;
  // "0x" without a hexadecimal digit after it is the number 0 followed by
  // text that cannot continue it.
  if (allowHex && i + 2 < s.size() && s[i] == Char('0') && (s[i + 1] == Char('x') || s[i + 1] == Char('X')) &&
      HexDigit(char32_t(s[i + 2])) >= 0) {
    for (i += 2; i < s.size(); ++i) {
      const int d = HexDigit(char32_t(s[i]));
      if (d < 0) break;
      value = value * 16u + std::uint32_t(d);
      any = true;
    }
  } else {
    for (; i < s.size() && s[i] >= Char('0') && s[i] <= Char('9'); ++i) {
      // Wraps modulo 2^32, so "4294967297" reads as 1.
      value = value * 10u + std::uint32_t(s[i] - Char('0'));
      any = true;
    }
  }
  if (!any) return std::nullopt;
  // Two's complement negation: "-5" becomes 0xFFFFFFFB, which the cast below turns into -5.
  if (negative) value = 0u - value;
  return std::int32_t(value);
}

template <typename Char>
BOOL StrToIntEx(const Char* text, DWORD flags, int* result) {
  if (!result) return FALSE;
  *result = 0;
  if (!text) return FALSE;
  // Flag bits other than STIF_SUPPORT_HEX have no effect.
  const auto v = Parse(std::basic_string_view<Char>(text), (flags & STIF_SUPPORT_HEX) != 0);
  if (!v) return FALSE;
  *result = *v;
  return TRUE;
}

}  // namespace

std::optional<std::int32_t> ParseInt(std::u16string_view text, bool allowHex) { return Parse(text, allowHex); }
std::optional<std::int32_t> ParseInt(std::string_view text, bool allowHex) { return Parse(text, allowHex); }

BOOL StrToIntExW(const char16_t* text, DWORD flags, int* result) { return StrToIntEx(text, flags, result); }
BOOL StrToIntExA(const char* text, DWORD flags, int* result) { return StrToIntEx(text, flags, result); }

}  // namespace win
