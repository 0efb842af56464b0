#pragma once
// Integer parsing as the descriptor files need it: leading blanks, one sign,
// decimal digits, or hexadecimal digits after "0x"/"0X" where allowed; the
// first character that cannot continue the number ends it. Values wrap in
// 32 bits as the platform's parser does; nothing overflows.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/base/Types.h"

namespace win {

constexpr DWORD STIF_DEFAULT = 0x0;
constexpr DWORD STIF_SUPPORT_HEX = 0x1;

// The number at the start of `text`, or nothing when it holds none.
std::optional<std::int32_t> ParseInt(std::u16string_view text, bool allowHex);
std::optional<std::int32_t> ParseInt(std::string_view text, bool allowHex);

// Platform-style entry points: TRUE and the value when a number was read;
// FALSE and 0 otherwise. A null string or result pointer gives FALSE.
BOOL StrToIntExW(const char16_t* text, DWORD flags, int* result);
BOOL StrToIntExA(const char* text, DWORD flags, int* result);

}  // namespace win
