// x86 row kernels: premultiplication with SSE2 and AVX2, and the chunks and
// listed pixels that the blend kernels (BlendRowAvx2.cpp, BlendRowAvx512.cpp)
// share.
//
// Premultiplication: floor(n / 255) for n = c * a <= 65025 equals
// (n + 1 + (n >> 8)) >> 8, which fits 16-bit lanes. The alpha lane is
// multiplied by 255 so that it comes out unchanged.
#include "gui/graphics/PixelRowsX86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace gs::pixel {

__attribute__((target("sse2"))) void PremultiplySse2(std::uint8_t* p, int count) {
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

void BlendInChunks(std::uint8_t* d, const std::uint8_t* s, int count, const BlendFactors& factors,
                   BlendChunkFn fullOpacity, BlendChunkFn otherOpacity, BlendListedFn rule) {
  // f = 0 and g = 1 exactly: nothing changes.
  if (factors.opacity == 0) return;
  const BlendChunkFn pass = factors.opacity == 255 ? fullOpacity : otherOpacity;
  std::uint16_t listed[kBlendChunk + kListSlack];
  for (int i = 0; i < count; i += kBlendChunk) {
    const int n = count - i < kBlendChunk ? count - i : kBlendChunk;
    const int marked = pass(d + 3 * i, s + 4 * i, n, factors.opacity, listed);
    rule(d + 3 * i, s + 4 * i, listed, marked, count - i, factors);
  }
}

}  // namespace gs::pixel

#endif
