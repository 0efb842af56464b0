/*
 * Derives the server's path from the launcher's own and rejects both when too long. ServerPathFor
 * measures through Utf16Length, which steps over the text with SequenceLength, so one count of
 * UTF-16 units, not bytes, decides for both paths. The disk is not consulted: a returned path may
 * name a file that does not exist.
 */
#include "ServerPath.h"

namespace lunvex {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 if there is none.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t len;
  char32_t cp;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
  } else
    return 0;
  // Checked before the loop reads the following bytes; a character cut off at the end of the text
  // is counted byte by byte instead.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

}  // namespace

std::size_t Utf16Length(std::string_view path) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t len = SequenceLength(path, i);
    if (len == 0) {  // a stray byte
      ++units;
      ++i;
      continue;
    }
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

std::optional<std::string> ServerPathFor(std::string_view module_path) {
  if (Utf16Length(module_path) > kPathLimit) return std::nullopt;
  const std::size_t slash = module_path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string target(module_path.substr(0, slash));
  target += '/';
  target += kServerName;
  // The slash and the name take 18 units, so a folder of 241 still fits and one of 242 does not,
  // even where the launcher's own shorter name passed the first check.
  if (Utf16Length(target) > kPathLimit) return std::nullopt;
  return target;
}

}  // namespace lunvex
