#pragma once
// Shared by the C interface's implementation files: the C headers without
// their macros (the C++ platform's enumerators carry the same names), and the
// guard that keeps C++ exceptions from crossing into C callers.
#define VORLANE_CAPI_NO_MACROS
#include "vorlane/kit.h"
#include "vorlane/wingdi.h"
#include "vorlane/wintypes.h"
#include "vorlane/winuser.h"

#include <string>
#include <string_view>

namespace capi {

// Text from a C caller: null is empty.
std::u16string_view View(LPCWSTR text);
std::u16string Widen(LPCSTR text);
// `count` -1: up to the zero.
std::u16string_view View(LPCWSTR text, int count);
std::u16string Widen(LPCSTR text, int count);
// `text` into `buffer` of `size` units: at most size - 1 and a zero. Returns
// the units copied.
int CopyOut(std::u16string_view text, LPWSTR buffer, int size);

// Reports an exception that reached the C boundary on standard error.
void ReportException(const char* function) noexcept;

// A C++ handle crosses into C as its raw id; other values as they are.
template <class R, class T>
R Raw(const T& value) {
  if constexpr (requires { value.Id(); })
    return R(value.Id());
  else
    return value;
}

// Runs `body`; an exception is reported and gives `failed`.
template <class R, class F>
R Guard(const char* function, R failed, F&& body) noexcept {
  try {
    return Raw<R>(body());
  } catch (...) {
    ReportException(function);
    return failed;
  }
}

}  // namespace capi
