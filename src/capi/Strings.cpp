// Text conversion for C callers, and the helpers the other files share.
#include "capi/CApi.h"

#include "platform/base/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <typeinfo>

namespace capi {

// The view points into the caller's memory and copies nothing, so it must not outlive the call.
// Null gives an empty view.
std::u16string_view View(LPCWSTR text) {
  return text ? std::u16string_view(text, win::StrLenW(text)) : std::u16string_view();
}

// A negative count means "up to the terminating zero"; otherwise exactly count units are taken,
// zeros among them included.
std::u16string_view View(LPCWSTR text, int count) {
  if (!text) return {};
  return count < 0 ? View(text) : std::u16string_view(text, std::size_t(count));
}

std::u16string Widen(LPCSTR text) { return text ? win::FromUtf8(text) : std::u16string(); }

std::u16string Widen(LPCSTR text, int count) {
  if (!text) return {};
  return count < 0 ? Widen(text) : win::FromUtf8(std::string_view(text, std::size_t(count)));
}

// Copies what fits, always ends it with a zero, and returns the units copied without that zero:
// "abcd" into a buffer of 4 stores "abc" and returns 3. With no room at all it writes nothing and
// returns 0.
int CopyOut(std::u16string_view text, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::size_t n = std::min(text.size(), std::size_t(size - 1));
  // A pair of surrogates is never cut in two.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = 0;
  return int(n);
}

// Call this only from inside a catch block: the bare throw picks up the exception being handled,
// and with none the program would terminate.
void ReportException(const char* function) noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorlanekit: %s: %s: %s\n", function, typeid(e).name(), e.what());
  } catch (...) {
    std::fprintf(stderr, "vorlanekit: %s: unknown exception\n", function);
  }
}

}  // namespace capi

namespace {

bool Utf8CodePage(UINT codePage) { return codePage == 0 /* CP_ACP */ || codePage == 65001 /* CP_UTF8 */; }

}  // namespace

extern "C" {

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst, int dstSize) {
  return capi::Guard("MultiByteToWideChar", 0, [&] {
    if (!Utf8CodePage(codePage) || flags != 0 || !src || srcLength == 0 || srcLength < -1 || dstSize < 0) return 0;
    // -1: the terminating zero is converted too.
    const std::size_t bytes = srcLength < 0 ? std::strlen(src) + 1 : std::size_t(srcLength);
    const std::u16string wide = win::FromUtf8(std::string_view(src, bytes));
    // A size of 0 asks for the room needed; dst is not looked at, so it may be null.
    if (dstSize == 0) return int(wide.size());
    // Too small a buffer is a failure and leaves dst untouched, unlike CopyOut, which cuts the
    // text.
    if (!dst || wide.size() > std::size_t(dstSize)) return 0;
    std::copy(wide.begin(), wide.end(), dst);
    return int(wide.size());
  });
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst, int dstSize,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
  return capi::Guard("WideCharToMultiByte", 0, [&] {
    // UTF-8 has no default character: the platform refuses one.
    if (!Utf8CodePage(codePage) || flags != 0 || defaultChar || usedDefaultChar || !src || srcLength == 0 ||
        srcLength < -1 || dstSize < 0)
      return 0;
    // With -1 the terminating zero counts: "ab" is 3 units and returns 3. With an explicit length
    // no zero is added to the output.
    const std::size_t units = srcLength < 0 ? win::StrLenW(src) + 1 : std::size_t(srcLength);
    const std::string narrow = win::ToUtf8(std::u16string_view(src, units));
    if (dstSize == 0) return int(narrow.size());
    if (!dst || narrow.size() > std::size_t(dstSize)) return 0;
    std::memcpy(dst, narrow.data(), narrow.size());
    return int(narrow.size());
  });
}

size_t VlStrLenW(LPCWSTR text) { return text ? win::StrLenW(text) : 0; }

uint32_t VlSdkVersion(void) { return VORLANE_SDK_VERSION; }

}  // extern "C"
