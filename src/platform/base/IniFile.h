#pragma once
// The private-profile INI reader. Each call reads the file anew, as the
// platform's own reader does; nothing is cached and nothing is ever written.
//
// What users of INI files rely on, and what this reader does:
// - Files in UTF-8 (with or without BOM) and UTF-16 LE or BE with BOM. Bytes
//   that are not valid UTF-8 read as U+FFFD.
// - Lines end in LF, CR LF or CR; the last line needs no line end.
// - "[name]" opens a section; section and key names match without regard to
//   ASCII case; blanks (spaces and tabs) around names and values are trimmed.
// - Lines whose first non-blank character is ';' are comments. A ';' inside
//   a value is part of the value.
// - One pair of matching surrounding quotes ("..." or '...') is removed from
//   a value.
// - The first matching key wins, in file order, also across repeated
//   sections of the same name. Keys before the first section are ignored.
// - Lines without '=' are ignored for lookups.
#include <string>
#include <string_view>

#include "platform/base/Types.h"

namespace win {

// Copies the value of `key` in `section` into `buffer`, cut to `size` - 1
// units and zero-terminated, and returns the number of units copied (without
// the terminator). A missing file, section or key gives the default (null
// means empty; trailing blanks of the default are dropped).
// A null `section` lists the file's section names, a null `key` the keys of
// the section: each name zero-terminated, the list ended by a second zero;
// when the list does not fit it is cut so that it still ends in two zeros and
// the result is `size` - 2.
DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                               char16_t* buffer, DWORD size, const char16_t* path);

// The value of `key` read as a decimal integer (leading blanks, one sign,
// digits up to the first other character; a value without digits is 0). A
// missing file, section or key gives `defaultValue`. Negative values are
// returned as their 32-bit two's complement.
UINT GetPrivateProfileIntW(const char16_t* section, const char16_t* key, int defaultValue, const char16_t* path);

// The text of a file as the reader sees it: decoded by its BOM (UTF-8 when
// there is none). Empty when the file cannot be read.
std::u16string ReadProfileText(const char16_t* path);

}  // namespace win
