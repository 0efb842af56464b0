// The rule for listed pixels eight at a time, in double-precision lanes.
//
// Each lane does what the rule does for one colour: converts s and d exactly,
// rounds s * f and d * g, rounds their sum and truncates it, with f and g as
// BlendFactors makes them (the AVX2 form reads f from it; the AVX-512 form
// makes f from the alpha as it does: a quotient and a product, each rounded;
// both take g = 1 - f, rounded). Vector and scalar IEEE operations round alike,
// and the build forbids fused multiply-adds (-ffp-contract=off), so every
// lane equals the rule.
//
// A destination pixel is read and written as four bytes, the fourth being the
// first of the next pixel, written back as it was read. Within a batch the
// pixels are stored in increasing order, so a listed neighbour's own store
// comes last. The four-byte access needs a next pixel, so the row's last pixel
// is left to the scalar rule.
#include "gui/graphics/PixelRowsX86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

namespace gs::pixel {

namespace {

#define VL_AVX2   __attribute__((target("avx2")))
#define VL_AVX512 __attribute__((target("avx2,avx512f")))

constexpr int kBatch = 8;

// A batch of eight can take the four-byte path when its last pixel has a next one.
inline bool BatchFits(const std::uint16_t* pixels, int i, int count, int end) {
  return i + kBatch <= count && pixels[i + kBatch - 1] + 1 < end;
}

// Eight pixels of `size` bytes as 32-bit lanes: four bytes from each.
VL_AVX2 inline __m256i LoadPixels(const std::uint8_t* base, const std::uint16_t* pixels, int size) {
  const auto at = [&](int j) {
    std::uint32_t v;
    std::memcpy(&v, base + size * pixels[j], 4);
    return int(v);
  };
  const auto four = [&](int j) VL_AVX2 {
    const __m128i v = _mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(at(j)), at(j + 1), 1), at(j + 2), 2);
    return _mm_insert_epi32(v, at(j + 3), 3);
  };
  return _mm256_inserti128_si256(_mm256_castsi128_si256(four(0)), four(4), 1);
}

VL_AVX2 inline __m256i Channel(__m256i pixels, int c) {
  return _mm256_and_si256(_mm256_srli_epi32(pixels, 8 * c), _mm256_set1_epi32(255));
}

VL_AVX2 inline void StoreBatch(std::uint8_t* d, const std::uint16_t* pixels, __m256i blended) {
  alignas(32) std::uint32_t out[kBatch];
  _mm256_store_si256(reinterpret_cast<__m256i*>(out), blended);
  for (int j = 0; j < kBatch; ++j) std::memcpy(d + 3 * pixels[j], &out[j], 4);
}

// The rule for one colour of four pixels; f and g belong to their alphas.
VL_AVX2 inline __m128i RuleAvx2(__m128i s, __m128i d, __m256d f, __m256d g) {
  const __m256d sum = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(s), f), _mm256_mul_pd(_mm256_cvtepi32_pd(d), g));
  return _mm256_cvttpd_epi32(sum);
}

VL_AVX512 inline __m256i RuleAvx512(__m256i s, __m256i d, __m512d f, __m512d g) {
  const __m512d sum = _mm512_add_pd(_mm512_mul_pd(_mm512_maskz_cvtepi32_pd(0xFF, s), f),
                                    _mm512_mul_pd(_mm512_maskz_cvtepi32_pd(0xFF, d), g));
  return _mm512_maskz_cvttpd_epi32(0xFF, sum);
}

}  // namespace

VL_AVX2 void BlendListedPixelsAvx2(std::uint8_t* d, const std::uint8_t* s, const std::uint16_t* pixels, int count,
                                   int end, const BlendFactors& k) {
  const __m256d one = _mm256_set1_pd(1.0);
  int i = 0;
  for (; BatchFits(pixels, i, count, end); i += kBatch) {
    const __m256i source = LoadPixels(s, pixels + i, 4);
    const __m256i destination = LoadPixels(d, pixels + i, 3);
    // f read from the factors (cheaper than a division per lane), g made
    // from it as the factors make it.
    const auto factor = [&](int j) { return k.f[s[4 * pixels[i + j] + 3]]; };
    __m256d f[2], g[2];
    for (int half = 0; half < 2; ++half) {
      f[half] = _mm256_setr_pd(factor(4 * half), factor(4 * half + 1), factor(4 * half + 2), factor(4 * half + 3));
      g[half] = _mm256_sub_pd(one, f[half]);
    }
    __m256i blended = _mm256_andnot_si256(_mm256_set1_epi32(0xFFFFFF), destination);
    for (int c = 0; c < 3; ++c) {
      const __m256i sc = Channel(source, c), dc = Channel(destination, c);
      const __m128i low = RuleAvx2(_mm256_castsi256_si128(sc), _mm256_castsi256_si128(dc), f[0], g[0]);
      const __m128i high = RuleAvx2(_mm256_extracti128_si256(sc, 1), _mm256_extracti128_si256(dc, 1), f[1], g[1]);
      const __m256i rule = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
      blended = _mm256_or_si256(blended, _mm256_slli_epi32(_mm256_and_si256(rule, _mm256_set1_epi32(255)), 8 * c));
    }
    StoreBatch(d, pixels + i, blended);
  }
  BlendListedPixelsLiteral(d, s, pixels + i, count - i, k);
}

VL_AVX512 void BlendListedPixelsAvx512(std::uint8_t* d, const std::uint8_t* s, const std::uint16_t* pixels, int count,
                                       int end, const BlendFactors& k) {
  const __m512d opacityShare = _mm512_set1_pd(k.opacity / 255.0), k255 = _mm512_set1_pd(255.0),
                one = _mm512_set1_pd(1.0);
  int i = 0;
  for (; BatchFits(pixels, i, count, end); i += kBatch) {
    const __m256i source = LoadPixels(s, pixels + i, 4);
    const __m256i destination = LoadPixels(d, pixels + i, 3);
    const __m256i alpha = _mm256_srli_epi32(source, 24);
    const __m512d f = _mm512_mul_pd(opacityShare, _mm512_div_pd(_mm512_maskz_cvtepi32_pd(0xFF, alpha), k255));
    const __m512d g = _mm512_sub_pd(one, f);
    __m256i blended = _mm256_andnot_si256(_mm256_set1_epi32(0xFFFFFF), destination);
    for (int c = 0; c < 3; ++c) {
      const __m256i rule = RuleAvx512(Channel(source, c), Channel(destination, c), f, g);
      blended = _mm256_or_si256(blended, _mm256_slli_epi32(_mm256_and_si256(rule, _mm256_set1_epi32(255)), 8 * c));
    }
    StoreBatch(d, pixels + i, blended);
  }
  BlendListedPixelsLiteral(d, s, pixels + i, count - i, k);
}

}  // namespace gs::pixel

#endif
