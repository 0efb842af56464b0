// x86 row kernels, chosen at run time: SSE2 (every x86-64) and AVX2.
//
// Premultiplication: floor(n / 255) for n = c * a <= 65025 equals
// (n + 1 + (n >> 8)) >> 8, which fits 16-bit lanes. The alpha lane is
// multiplied by 255 so that it comes out unchanged.
//
// The straight-alpha blend: the rule d = trunc(s * f + d * g) is evaluated in
// double precision with f = (opacity / 255) * (a / 255). Its exact value is
// v = d + (s - d) * A / 65025 with A = opacity * a. When v is not an integer
// it is at least 1 / 65025 away from both neighbouring integers, far more than
// the double rounding error (about 1e-13), so the rule gives floor(v). When v
// is an integer the double sum may land just below it and the rule give v - 1.
// The kernel estimates (s - d) * A / 65025 in 16-bit lanes as
// (s - d) * w / 32768 with w = floor(A * 32768 / 65025): the estimate is off
// by less than |s - d| < 256 units of 1/32768, so whenever its fraction is at
// least 256 units away from an integer, the integer part is floor(v) and v is
// no integer. The other channels (about 2.5 % of random data, none of fully
// transparent pixels or, at full opacity, of fully opaque ones) are
// recomputed with the rule itself.
#include "gui/graphics/PixelRowsX86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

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

// Eight pixels' worth of one 128-bit-lane-ordered half: 16-bit lanes of
// source, destination and weight (four per pixel, the fourth being alpha).
// Returns the blended values; lanes whose result is not certain are set in
// `uncertain`.
__attribute__((target("avx2"))) inline __m256i BlendHalf(__m256i s, __m256i d, __m256i w, __m256i full,
                                                         __m256i settled, __m256i* uncertain) {
  const __m256i fractionMask = _mm256_set1_epi16(0x7FFF);
  const __m256i band = _mm256_set1_epi16(256);
  const __m256i bandWidth = _mm256_set1_epi16(512);
  const __m256i delta = _mm256_sub_epi16(s, d);
  const __m256i hi = _mm256_mulhi_epi16(delta, w);
  const __m256i lo = _mm256_mullo_epi16(delta, w);
  // floor(delta * w / 32768) from the 32-bit product's two halves.
  __m256i k = _mm256_add_epi16(d, _mm256_add_epi16(_mm256_slli_epi16(hi, 1), _mm256_srli_epi16(lo, 15)));
  k = _mm256_blendv_epi8(k, s, full);
  // The fraction, moved by the band so that "near an integer" is one compare.
  const __m256i near = _mm256_and_si256(_mm256_add_epi16(_mm256_and_si256(lo, fractionMask), band), fractionMask);
  *uncertain = _mm256_or_si256(*uncertain, _mm256_andnot_si256(settled, _mm256_cmpgt_epi16(bandWidth, near)));
  return k;
}

__attribute__((target("avx2"))) void BlendAvx2(std::uint8_t* d, const std::uint8_t* s, int count,
                                               const BlendFactors& factors) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaqueAlpha = _mm256_set1_epi32(0xFF);
  // The fourth 16-bit lane of each pixel holds alpha, not a colour.
  const __m256i colourLanes = _mm256_set1_epi64x(0x0000FFFFFFFFFFFF);
  // Spreads four 3-byte pixels of each 128-bit half into 4-byte lanes, and back.
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i gather = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const bool opaque = factors.opacity == 255;
  const __m256 opacityScaled = _mm256_set1_ps(float(factors.opacity) * 32768.0f);
  const __m256 divisor = _mm256_set1_ps(65025.0f);
  auto store24 = [](std::uint8_t* out, __m256i packed) __attribute__((target("avx2"))) {
    __m128i lo = _mm256_castsi256_si128(packed), hi = _mm256_extracti128_si256(packed, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(lo, _mm_slli_si128(hi, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_srli_si128(hi, 4));
  };
  int i = 0;
  for (; i + 8 <= count; i += 8, d += 24, s += 32) {
    const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i alpha = _mm256_srli_epi32(src, 24);
    // Fully transparent pixels leave the destination exactly as it is.
    if (_mm256_testz_si256(alpha, alpha)) continue;
    const __m256i full = opaque ? _mm256_cmpeq_epi32(alpha, opaqueAlpha) : zero;
    if (opaque && _mm256_movemask_epi8(full) == -1) {
      // Opaque pixels at full opacity are copied: f = 1 and g = 0 exactly.
      store24(d, _mm256_shuffle_epi8(src, gather));
      continue;
    }
    const __m128i dLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i dHi = _mm_alignr_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + 16)), dLo, 12);
    const __m256i dst = _mm256_shuffle_epi8(_mm256_set_m128i(dHi, dLo), spread);
    // w = floor(A * 32768 / 65025): A * 32768 is exact in single precision and
    // the division is correctly rounded, so w is within one unit of the true
    // quotient (A = 65025 gives 32768, which only settled pixels see).
    __m256i w = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(alpha), opacityScaled), divisor));
    w = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
    // Pixels whose result is exact without the estimate: f is 0 or 1.
    const __m256i settled = _mm256_or_si256(_mm256_cmpeq_epi32(alpha, zero), full);

    __m256i uncertainLo = zero, uncertainHi = zero;
    const __m256i lo = BlendHalf(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero),
                                 _mm256_unpacklo_epi32(w, w), _mm256_unpacklo_epi32(full, full),
                                 _mm256_unpacklo_epi32(settled, settled), &uncertainLo);
    const __m256i hi = BlendHalf(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero),
                                 _mm256_unpackhi_epi32(w, w), _mm256_unpackhi_epi32(full, full),
                                 _mm256_unpackhi_epi32(settled, settled), &uncertainHi);
    // One bit per 16-bit lane: bit 2j of a byte mask is lane j.
    const unsigned maskLo = unsigned(_mm256_movemask_epi8(_mm256_and_si256(uncertainLo, colourLanes))) & 0x55555555u;
    const unsigned maskHi = unsigned(_mm256_movemask_epi8(_mm256_and_si256(uncertainHi, colourLanes))) & 0x55555555u;
    // Keeping the originals every time costs less than a branch that random
    // data mispredicts.
    std::uint8_t original[24];
    std::memcpy(original, d, sizeof original);
    store24(d, _mm256_shuffle_epi8(_mm256_packus_epi16(lo, hi), gather));
    // Lane j of a 128-bit half is channel j % 4 of pixel j / 4 there; the low
    // unpacking holds pixels 0, 1, 4, 5 and the high one 2, 3, 6, 7.
    auto redo = [&](unsigned mask, int firstPixel) {
      while (mask) {
        const int lane = __builtin_ctz(mask) / 2;
        mask &= mask - 1;
        const int pixel = firstPixel + (lane >= 8 ? 4 : 0) + (lane & 7) / 4, channel = lane & 3;
        const std::uint8_t* sp = s + 4 * pixel;
        d[3 * pixel + channel] = std::uint8_t(
            int(sp[channel] * factors.f[sp[3]] + original[3 * pixel + channel] * factors.g[sp[3]]));
      }
    };
    redo(maskLo, 0);
    redo(maskHi, 2);
  }
  BlendRowLiteral(d, s, count - i, factors);
}

using PremultiplyFn = void (*)(std::uint8_t*, int);

PremultiplyFn ChoosePremultiply() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? PremultiplyAvx2 : PremultiplySse2;
}

bool CanBlendAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace

void PremultiplyRow(std::uint8_t* p, int count) {
  static const PremultiplyFn fn = ChoosePremultiply();
  fn(p, count);
}

std::vector<BlendKernel> BlendKernels() {
  std::vector<BlendKernel> kernels;
  if (CanBlendAvx512()) kernels.push_back({"AVX-512", BlendAvx512});
  if (CanBlendAvx2()) kernels.push_back({"AVX2", BlendAvx2});
  kernels.push_back({"portable", BlendRowLiteral});
  return kernels;
}

void BlendRow(std::uint8_t* d, const std::uint8_t* s, int count, const BlendFactors& factors) {
  static const BlendRowFn fn = BlendKernels().front().blend;
  fn(d, s, count, factors);
}

}  // namespace gs::pixel

#endif
