// The straight-alpha blend in exact whole-number arithmetic (see
// PixelRowsX86.h), 32 pixels at a time with AVX-512 (BW, VBMI and VBMI2).
#include "gui/graphics/PixelRowsX86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace gs::pixel {

namespace {

// Every processor with AVX-512 counts bits with POPCNT.
#define VL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

constexpr int kLanes = 32;
static_assert(kBlendChunk % kLanes == 0);

// Byte permutations between 32 pixels and 16-bit channel planes.
struct Permutations {
  alignas(64) std::uint8_t source[4][64];       // channel c of 32 BGRA pixels
  alignas(64) std::uint8_t destination[3][64];  // channel c of 32 BGR pixels
  alignas(64) std::uint8_t packed[2][64];       // planes back to 96 BGR bytes
  Permutations() {
    for (int i = 0; i < 64; ++i) {
      const int pixel = i / 2;
      for (int c = 0; c < 4; ++c) source[c][i] = std::uint8_t(4 * pixel + c);
      for (int c = 0; c < 3; ++c) destination[c][i] = std::uint8_t(3 * pixel + c);
      // Output byte k is channel k % 3 of pixel k / 3: blue and green come
      // from the low and high bytes of the first table, red from the low
      // bytes of the second (indices from 64).
      for (int half = 0; half < 2; ++half) {
        const int k = 64 * half + i, p = k / 3, c = k % 3;
        packed[half][i] = std::uint8_t(c == 2 ? 64 + 2 * p : 2 * p + c);
      }
    }
  }
};

const Permutations kPermutations;

// 0, 1, ..., 31: the index of each lane.
struct LaneIndices {
  alignas(64) std::uint16_t index[kLanes];
  constexpr LaneIndices() : index() {
    for (int i = 0; i < kLanes; ++i) index[i] = std::uint16_t(i);
  }
};

constexpr LaneIndices kLaneIndices;

VL_AVX512 inline __m512i Load(const std::uint8_t (&bytes)[64]) { return _mm512_load_si512(bytes); }

// Halves of 512-bit registers, spelled with explicit zeros: the plain casts
// are built on undefined values that GCC 12 warns about.
VL_AVX512 inline __m512i Widen(__m256i v) {
  return _mm512_mask_inserti64x4(_mm512_setzero_si512(), 0xFF, _mm512_setzero_si512(), v, 0);
}
VL_AVX512 inline __m256i Low256(__m512i v) {
  return _mm512_mask_extracti64x4_epi64(_mm256_setzero_si256(), 0xFF, v, 0);
}

// floor(x / 255) for every 16-bit x.
VL_AVX512 inline __m512i Divide255(__m512i x) {
  return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(short(0x8081))), 7);
}

// Lanes where x is 255 times q.
VL_AVX512 inline __mmask32 Is255Times(__m512i x, __m512i q) {
  return _mm512_cmpeq_epi16_mask(x, _mm512_sub_epi16(_mm512_slli_epi16(q, 8), q));
}

// Blends `count` pixels (at most kBlendChunk) and lists the ones left to the
// rule; their destination bytes stay as they were.
template <bool kFullOpacity>
VL_AVX512 int BlendChunk(std::uint8_t* d, const std::uint8_t* s, int count, std::uint8_t opacity,
                         std::uint16_t* listed) {
  const __m512i fromSource[4] = {Load(kPermutations.source[0]), Load(kPermutations.source[1]),
                                 Load(kPermutations.source[2]), Load(kPermutations.source[3])};
  const __m512i fromDestination[3] = {Load(kPermutations.destination[0]), Load(kPermutations.destination[1]),
                                      Load(kPermutations.destination[2])};
  const __m512i packLow = Load(kPermutations.packed[0]), packHigh = Load(kPermutations.packed[1]);
  const __mmask64 lowBytes = 0x5555555555555555ull;
  const __m512i zero = _mm512_setzero_si512(), k255 = _mm512_set1_epi16(255), one = _mm512_set1_epi16(1);
  const __m512i opacityLanes = _mm512_set1_epi16(opacity);
  const __m512i laneIndices = _mm512_load_si512(kLaneIndices.index);
  int listedCount = 0;
  for (int i = 0; i < count; i += kLanes) {
    const int n = count - i < kLanes ? count - i : kLanes;
    const std::uint8_t* sp = s + 4 * i;
    std::uint8_t* dp = d + 3 * i;
    // The last pixels of a row are read and written through byte masks; the
    // masked forms cost far more than plain loads and stores in the loop.
    __mmask64 d0 = ~0ull, d1 = 0xFFFFFFFFull;
    __mmask32 valid = ~0u;
    __m512i S0, S1;
    if (n == kLanes) {
      S0 = _mm512_loadu_si512(sp), S1 = _mm512_loadu_si512(sp + 64);
    } else {
      S0 = _mm512_maskz_loadu_epi8(n >= 16 ? ~0ull : (1ull << (4 * n)) - 1, sp);
      S1 = _mm512_maskz_loadu_epi8(n <= 16 ? 0 : (1ull << (4 * (n - 16))) - 1, sp + 64);
      d0 = 3 * n >= 64 ? ~0ull : (1ull << (3 * n)) - 1;
      d1 = 3 * n <= 64 ? 0 : (1ull << (3 * n - 64)) - 1;
      valid = (1u << n) - 1;
    }
    const __m512i alpha = _mm512_maskz_permutex2var_epi8(lowBytes, S0, fromSource[3], S1);
    // Transparent pixels keep the destination exactly: f = 0 and g = 1.
    const __mmask32 transparent = _mm512_cmpeq_epi16_mask(alpha, zero);
    if ((transparent & valid) == valid) continue;
    // Opaque pixels at full opacity take the source exactly: f = 1, g = 0.
    const __mmask32 opaque = kFullOpacity ? _mm512_cmpeq_epi16_mask(alpha, k255) : 0;
    const __m512i D0 = n == kLanes ? _mm512_loadu_si512(dp) : _mm512_maskz_loadu_epi8(d0, dp);
    const __m512i D1 = n == kLanes ? Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp + 64)))
                                   : _mm512_maskz_loadu_epi8(d1, dp + 64);
    __m512i src[3], dst[3], result[3];
    for (int c = 0; c < 3; ++c) {
      src[c] = _mm512_maskz_permutex2var_epi8(lowBytes, S0, fromSource[c], S1);
      result[c] = dst[c] = _mm512_maskz_permutex2var_epi8(lowBytes, D0, fromDestination[c], D1);
    }
    const __mmask32 open = valid & ~transparent & ~opaque;
    __mmask32 whole = 0;
    if (open) {
      __m512i hs, hd, rs = zero, rd = zero;
      if (kFullOpacity) {
        hs = alpha;
        hd = _mm512_sub_epi16(k255, alpha);
      } else {
        const __m512i c = _mm512_mullo_epi16(alpha, opacityLanes);
        hs = Divide255(c);
        rs = _mm512_sub_epi16(c, _mm512_sub_epi16(_mm512_slli_epi16(hs, 8), hs));
        const __mmask32 remainder = _mm512_test_epi16_mask(rs, rs);
        hd = _mm512_mask_sub_epi16(_mm512_sub_epi16(k255, hs), remainder, _mm512_sub_epi16(k255, hs), one);
        rd = _mm512_maskz_sub_epi16(remainder, k255, rs);
      }
      for (int c = 0; c < 3; ++c) {
        __m512i n255 = _mm512_add_epi16(_mm512_mullo_epi16(dst[c], hd), _mm512_mullo_epi16(src[c], hs));
        __mmask32 isWhole = open;
        if (!kFullOpacity) {
          const __m512i e = _mm512_add_epi16(_mm512_mullo_epi16(dst[c], rd), _mm512_mullo_epi16(src[c], rs));
          const __m512i eQuotient = Divide255(e);
          isWhole &= Is255Times(e, eQuotient);
          n255 = _mm512_add_epi16(n255, eQuotient);
        }
        result[c] = Divide255(n255);
        whole |= isWhole & Is255Times(n255, result[c]);
      }
      // The marked pixels keep all three channels for the rule to read.
      const __m512i indices = _mm512_add_epi16(laneIndices, _mm512_set1_epi16(short(i)));
      _mm512_storeu_si512(listed + listedCount, _mm512_maskz_compress_epi16(whole, indices));
      listedCount += __builtin_popcount(whole);
    }
    for (int c = 0; c < 3; ++c) {
      result[c] = _mm512_mask_mov_epi16(result[c], ~open | whole, dst[c]);
      if (kFullOpacity) result[c] = _mm512_mask_mov_epi16(result[c], opaque, src[c]);
    }
    const __m512i blueGreen = _mm512_or_si512(result[0], _mm512_slli_epi16(result[1], 8));
    const __m512i low = _mm512_permutex2var_epi8(blueGreen, packLow, result[2]);
    const __m512i high = _mm512_permutex2var_epi8(blueGreen, packHigh, result[2]);
    if (n == kLanes) {
      _mm512_storeu_si512(dp, low);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + 64), Low256(high));
    } else {
      _mm512_mask_storeu_epi8(dp, d0, low);
      _mm512_mask_storeu_epi8(dp + 64, d1, high);
    }
  }
  return listedCount;
}

}  // namespace

void BlendAvx512(std::uint8_t* d, const std::uint8_t* s, int count, const BlendFactors& factors) {
  BlendInChunks(d, s, count, factors, BlendChunk<true>, BlendChunk<false>, BlendListedPixelsAvx512);
}

}  // namespace gs::pixel

#endif
