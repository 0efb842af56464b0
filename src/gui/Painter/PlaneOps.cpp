#include "gui/Painter/PlaneOps.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gui/Painter/GreyLevel.h"
#include "platform/base/Assert.h"

namespace {

// Pixels of the rectangle outside the bitmap are skipped: the rectangle's
// plane coordinates stay as they are, only nothing outside is touched.
struct Clipped {
  int rowFrom, rowTo, colFrom, colTo;
};

Clipped ClipToBitmap(const vcl::TBitmap* bitmap, const vcl::TRect& rect) {
  return Clipped{std::max(0, -rect.Top), std::min(rect.Height(), bitmap->Height() - rect.Top), std::max(0, -rect.Left),
                 std::min(rect.Width(), bitmap->Width() - rect.Left)};
}

// trunc(c * (v / 255) + 0.5) for v in 0..255, in integers: the rounded
// quotient (2cv + 255) / 510, equal for every c and v in 0..255.
inline std::uint8_t PremultiplyRounded(unsigned c, unsigned v) { return std::uint8_t((2 * c * v + 255) / 510); }

// The rule's premultiplied pixel at level v (at most 255): each of the
// colour's three bytes scaled by v / 255, alpha v. No level the painters make
// is negative; one would be scaled by the literal expression, as the rule says.
// `colour` may be `p` itself.
inline void PremultiplyPixel(const std::uint8_t* colour, std::int32_t v, std::uint8_t* p) {
  if (v >= 0) {
    for (int k = 0; k < 3; ++k) p[k] = PremultiplyRounded(colour[k], unsigned(v));
  } else {
    const double scale = double(v) / 255.0;
    for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(int(double(colour[k]) * scale + 0.5));
  }
  p[3] = std::uint8_t(v);
}

template <bool kPremultiply>
void WriteAlpha(vcl::TBitmap* bitmap, const vcl::TRect& rect, IntensityPlane plane) {
  VL_ASSERT_TEXT(bitmap->PixelFormat() == vcl::pf32bit, "bitmap->PixelFormat == pf32bit");
  const Clipped c = ClipToBitmap(bitmap, rect);
  for (int i = 0; i < rect.Height(); ++i) {
    std::int32_t* values = plane[i];
    const bool rowInside = i >= c.rowFrom && i < c.rowTo;
    auto* row = rowInside ? static_cast<std::uint8_t*>(bitmap->ScanLine(rect.Top + i)) : nullptr;
    for (int j = 0; j < rect.Width(); ++j) {
      if (values[j] > 255) values[j] = 255;
      if (!rowInside || j < c.colFrom || j >= c.colTo) continue;
      std::uint8_t* p = row + 4 * std::ptrdiff_t(rect.Left + j);
      if constexpr (kPremultiply)
        PremultiplyPixel(p, values[j], p);
      else
        p[3] = std::uint8_t(values[j]);
    }
  }
}

}  // namespace

void NonZeroSpan(const std::uint8_t* row, int count, int& lo, int& hi) {
  // Zero rows are skipped 32 bytes at a time, then 8, then one.
  int a = 0;
  for (; a + 32 <= count; a += 32) {
    std::uint64_t words[4];
    std::memcpy(words, row + a, 32);
    if (words[0] | words[1] | words[2] | words[3]) break;
  }
  for (; a + 8 <= count; a += 8) {
    std::uint64_t word;
    std::memcpy(&word, row + a, 8);
    if (word) break;
  }
  while (a < count && row[a] == 0) ++a;
  lo = hi = a;
  if (a >= count) return;
  int b = count;
  for (; b - 8 >= a; b -= 8) {
    std::uint64_t word;
    std::memcpy(&word, row + b - 8, 8);
    if (word) break;
  }
  while (row[b - 1] == 0) --b;
  hi = b;
}

IntensityPlane MakeGrayPlane(vcl::TBitmap* bitmap, const vcl::TRect& rect) {
  const int rows = std::max(0, rect.Height());
  const int columns = std::max(0, rect.Width());
  if (bitmap->PixelFormat() != vcl::pf24bit && bitmap->PixelFormat() != vcl::pf32bit) {
    bitmap->SetPixelFormat(vcl::pf24bit);
  }
  const int bytes = bitmap->PixelFormat() == vcl::pf32bit ? 4 : 3;
  IntensityPlane plane = AllocPlane(rows, columns);
  const Clipped c = ClipToBitmap(bitmap, rect);
  for (int i = 0; i < rows; ++i) {
    std::int32_t* out = plane[i];
    if (i < c.rowFrom || i >= c.rowTo) {
      std::fill(out, out + columns, 0);
      continue;
    }
    const auto* row = static_cast<const std::uint8_t*>(bitmap->ScanLine(rect.Top + i));
    for (int j = 0; j < columns; ++j) {
      if (j < c.colFrom || j >= c.colTo) {
        out[j] = 0;
        continue;
      }
      const std::uint8_t* p = row + bytes * std::ptrdiff_t(rect.Left + j);
      out[j] = painter::GreyLevel(p);
    }
  }
  return plane;
}

void MakeGrayPlane(vcl::TBitmap* bitmap, const vcl::TRect& rect, IntensityPlane* out) {
  *out = MakeGrayPlane(bitmap, rect);
}

void SetAlphaFromPlane(vcl::TBitmap* bitmap, const vcl::TRect& rect, IntensityPlane plane) {
  WriteAlpha<false>(bitmap, rect, plane);
}

void SetPremultipliedAlphaFromPlane(vcl::TBitmap* bitmap, const vcl::TRect& rect, IntensityPlane plane) {
  WriteAlpha<true>(bitmap, rect, plane);
}

void PremultiplyColourRow(const std::int32_t* values, int count, const std::uint8_t colour[3], std::uint8_t* out) {
  int x = 0;
#if defined(__SSE2__)
  // (2cv + 255) / 510 equals (cv + 127) / 255 for every c and v in 0..255,
  // and (u * 0x8081) >> 23 is u / 255 for every 16-bit u. Each pixel's four
  // 16-bit lanes multiply the value by blue, green, red and 255 (which gives
  // the value itself, the alpha).
  const __m128i factors = _mm_setr_epi16(colour[0], colour[1], colour[2], 255, colour[0], colour[1], colour[2], 255);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i reciprocal = _mm_set1_epi16(short(0x8081));
  const __m128i top = _mm_set1_epi32(255);
  const __m128i zero = _mm_setzero_si128();
  const auto scale = [&](__m128i v) {
    return _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(factors, v), half), reciprocal), 7);
  };
  for (; x + 4 <= count; x += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + x));
    if (_mm_movemask_epi8(_mm_cmplt_epi32(v, zero))) break;  // the rest one at a time
    const __m128i above = _mm_cmpgt_epi32(v, top);
    v = _mm_or_si128(_mm_andnot_si128(above, v), _mm_and_si128(above, top));
    // v0 v1 v2 v3 as 16-bit lanes, each repeated over its pixel's four lanes.
    const __m128i pairs = _mm_packs_epi32(v, v);
    const __m128i doubled = _mm_unpacklo_epi16(pairs, pairs);
    const __m128i lo = scale(_mm_unpacklo_epi32(doubled, doubled));
    const __m128i hi = scale(_mm_unpackhi_epi32(doubled, doubled));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < count; ++x) PremultiplyPixel(colour, std::min<std::int32_t>(values[x], 255), out + 4 * std::ptrdiff_t(x));
}
