#pragma once
// Internal: the grey level of a 24- or 32-bit pixel (blue, green, red),
// trunc(0.299 R + 0.587 G + 0.114 B + 0.5). Grey pixels (all three equal, as
// text masks are) come from a table of the same expression.
#include <cstdint>

namespace painter {

inline std::int32_t GreyLevel(const std::uint8_t* p) {
  static const auto* table = [] {
    auto* t = new std::int32_t[256];
    for (int m = 0; m < 256; ++m) t[m] = std::int32_t(0.299 * m + 0.587 * m + 0.114 * m + 0.5);
    return t;
  }();
  if (p[0] == p[1] && p[1] == p[2]) return table[p[0]];
  return std::int32_t(0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0] + 0.5);
}

}  // namespace painter
