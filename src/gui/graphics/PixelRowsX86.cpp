// x86 row kernels, chosen at run time: SSE2 (every x86-64) and AVX2.
//
// Premultiplication: floor(n / 255) for n = c * a <= 65025 equals
// (n + 1 + (n >> 8)) >> 8, which fits 16-bit lanes. The alpha lane is
// multiplied by 255 so that it comes out unchanged.
//
// The straight-alpha blend: the rule d = trunc(s * f + d * g) is evaluated in
// double precision with f = (opacity / 255) * (a / 255). Its exact value is
// v = (s * A + d * (65025 - A)) / 65025 with A = opacity * a. When v is not an
// integer it is at least 1 / 65025 away from both neighbouring integers, far
// more than the double rounding error (about 1e-13), so the rule gives
// floor(v). When v is an integer the double sum may land just below it and
// the rule give v - 1; those pixels are recomputed with the rule itself. The
// kernel finds floor(v) in single precision, exactly: every product and sum
// is an integer below 2^24, and the quotient, possibly one off, is corrected
// by its remainder, which also tells when v is an integer.
#include "gui/graphics/PixelRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace gs::pixel {

namespace {

void PremultiplySse2(std::uint8_t* p, int count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i alphaFactor = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i one = _mm_set1_epi16(1);
  auto half = [&](__m128i px) {
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF);
    __m128i factor = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), alphaFactor);
    __m128i n = _mm_mullo_epi16(px, factor);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(n, _mm_srli_epi16(n, 8)), one), 8);
  };
  int i = 0;
  for (; i + 4 <= count; i += 4, p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i lo = half(_mm_unpacklo_epi8(v, zero));
    __m128i hi = half(_mm_unpackhi_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
  }
  PremultiplyRowLiteral(p, count - i);
}

__attribute__((target("avx2"))) void PremultiplyAvx2(std::uint8_t* p, int count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
  const __m256i alphaFactor = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
  const __m256i one = _mm256_set1_epi16(1);
  auto half = [&](__m256i px) __attribute__((target("avx2"))) {
    __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px, 0xFF), 0xFF);
    __m256i factor = _mm256_or_si256(_mm256_andnot_si256(alphaLanes, a), alphaFactor);
    __m256i n = _mm256_mullo_epi16(px, factor);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(n, _mm256_srli_epi16(n, 8)), one), 8);
  };
  int i = 0;
  for (; i + 8 <= count; i += 8, p += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // Unpacking and packing both work within 128-bit halves, so pixels stay in place.
    __m256i lo = half(_mm256_unpacklo_epi8(v, zero));
    __m256i hi = half(_mm256_unpackhi_epi8(v, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi16(lo, hi));
  }
  PremultiplySse2(p, count - i);
}

// One pixel by the rule itself.
inline void BlendPixelLiteral(std::uint8_t* d, const std::uint8_t* s, const BlendFactors& k) {
  double f = k.f[s[3]], g = k.g[s[3]];
  d[0] = std::uint8_t(int(s[0] * f + d[0] * g));
  d[1] = std::uint8_t(int(s[1] * f + d[1] * g));
  d[2] = std::uint8_t(int(s[2] * f + d[2] * g));
}

// floor((s * A + d * B) / 65025) for one colour channel of eight pixels, and
// in `exact` the lanes where that quotient has no remainder.
__attribute__((target("avx2"))) inline __m256i BlendChannel(__m256 s, __m256 d, __m256 a, __m256 b,
                                                            __m256* exact) {
  const __m256 divisor = _mm256_set1_ps(65025.0f);
  const __m256 reciprocal = _mm256_set1_ps(1.0f / 65025.0f);
  const __m256 oneF = _mm256_set1_ps(1.0f);
  const __m256 zeroF = _mm256_setzero_ps();
  __m256 num = _mm256_add_ps(_mm256_mul_ps(s, a), _mm256_mul_ps(d, b));  // exact integers below 2^24
  __m256 k = _mm256_floor_ps(_mm256_mul_ps(num, reciprocal));
  __m256 r = _mm256_sub_ps(num, _mm256_mul_ps(k, divisor));  // exact as well
  __m256 low = _mm256_cmp_ps(r, zeroF, _CMP_LT_OQ);
  __m256 high = _mm256_cmp_ps(r, divisor, _CMP_GE_OQ);
  k = _mm256_sub_ps(k, _mm256_and_ps(low, oneF));
  k = _mm256_add_ps(k, _mm256_and_ps(high, oneF));
  *exact = _mm256_or_ps(*exact, _mm256_or_ps(_mm256_cmp_ps(r, zeroF, _CMP_EQ_OQ), _mm256_cmp_ps(r, divisor, _CMP_EQ_OQ)));
  return _mm256_cvttps_epi32(k);
}

__attribute__((target("avx2"))) void BlendAvx2(std::uint8_t* d, const std::uint8_t* s, int count,
                                               const BlendFactors& factors) {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  // Spreads four 3-byte pixels of each 128-bit half into 4-byte lanes, and back.
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i gather = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256 opacity = _mm256_set1_ps(float(factors.opacity));
  const __m256 full = _mm256_set1_ps(65025.0f);
  const __m256 zeroF = _mm256_setzero_ps();
  const bool opaque = factors.opacity == 255;
  int i = 0;
  for (; i + 8 <= count; i += 8, d += 24, s += 32) {
    __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    __m256i alpha = _mm256_srli_epi32(src, 24);
    // Fully transparent pixels leave the destination exactly as it is.
    if (_mm256_testz_si256(alpha, alpha)) continue;
    const __m256i packedSrc = _mm256_shuffle_epi8(src, gather);
    if (opaque && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, byteMask)) == -1) {
      // Opaque pixels at full opacity are copied: f = 1 and g = 0 exactly.
      __m128i lo = _mm256_castsi256_si128(packedSrc), hi = _mm256_extracti128_si256(packedSrc, 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(lo, _mm_slli_si128(hi, 12)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm_srli_si128(hi, 4));
      continue;
    }
    __m128i dLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    __m128i dHi = _mm_alignr_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + 16)), dLo, 12);
    __m256i dst = _mm256_shuffle_epi8(_mm256_set_m128i(dHi, dLo), spread);

    __m256 a = _mm256_mul_ps(opacity, _mm256_cvtepi32_ps(alpha));  // A = opacity * alpha
    __m256 b = _mm256_sub_ps(full, a);
    __m256 exact = zeroF;
    __m256i out = BlendChannel(_mm256_cvtepi32_ps(_mm256_and_si256(src, byteMask)),
                               _mm256_cvtepi32_ps(_mm256_and_si256(dst, byteMask)), a, b, &exact);
    out = _mm256_or_si256(out, _mm256_slli_epi32(
        BlendChannel(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(src, 8), byteMask)),
                     _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(dst, 8), byteMask)), a, b, &exact), 8));
    out = _mm256_or_si256(out, _mm256_slli_epi32(
        BlendChannel(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(src, 16), byteMask)),
                     _mm256_cvtepi32_ps(_mm256_srli_epi32(dst, 16)), a, b, &exact), 16));
    out = _mm256_shuffle_epi8(out, gather);
    __m128i lo = _mm256_castsi256_si128(out), hi = _mm256_extracti128_si256(out, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(lo, _mm_slli_si128(hi, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm_srli_si128(hi, 4));

    // An integral exact value is what the rule may miss by one, except when
    // f is exactly 0 or 1 (A = 0 or 65025): then the rule is exact too.
    __m256 trivial = _mm256_or_ps(_mm256_cmp_ps(a, zeroF, _CMP_EQ_OQ), _mm256_cmp_ps(a, full, _CMP_EQ_OQ));
    int redo = _mm256_movemask_ps(_mm256_andnot_ps(trivial, exact));
    if (redo) {
      // The vector result is stored already; those pixels start again from
      // their original destination colours.
      alignas(32) std::uint32_t original[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(original), dst);
      do {
        int lane = __builtin_ctz(unsigned(redo));
        redo &= redo - 1;
        std::uint8_t* px = d + 3 * lane;
        px[0] = std::uint8_t(original[lane]);
        px[1] = std::uint8_t(original[lane] >> 8);
        px[2] = std::uint8_t(original[lane] >> 16);
        BlendPixelLiteral(px, s + 4 * lane, factors);
      } while (redo);
    }
  }
  BlendRowLiteral(d, s, count - i, factors);
}

using PremultiplyFn = void (*)(std::uint8_t*, int);
using BlendFn = void (*)(std::uint8_t*, const std::uint8_t*, int, const BlendFactors&);

PremultiplyFn ChoosePremultiply() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? PremultiplyAvx2 : PremultiplySse2;
}

BlendFn ChooseBlend() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? BlendAvx2 : BlendRowLiteral;
}

}  // namespace

void PremultiplyRow(std::uint8_t* p, int count) {
  static const PremultiplyFn fn = ChoosePremultiply();
  fn(p, count);
}

void BlendRow(std::uint8_t* d, const std::uint8_t* s, int count, const BlendFactors& factors) {
  static const BlendFn fn = ChooseBlend();
  fn(d, s, count, factors);
}

}  // namespace gs::pixel

#endif
