// The straight-alpha blend in exact whole-number arithmetic (see
// PixelRowsX86.h), 16 pixels at a time with AVX2.
//
// AVX2 shuffles stay within 128-bit halves, so the 16 lanes of a channel
// plane hold the pixels in the order 0-3, 8-11, 4-7, 12-15; the destination
// is read and written in the same order.
#include "gui/graphics/PixelRowsX86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

namespace gs::pixel {

namespace {

#define VL_AVX2 __attribute__((target("avx2")))

constexpr int kPixels = 16;
static_assert(kBlendChunk % kPixels == 0);

// floor(x / 255) for every 16-bit x.
VL_AVX2 inline __m256i Divide255(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(short(0x8081))), 7);
}

// All-ones lanes where x is 255 times q.
VL_AVX2 inline __m256i Is255Times(__m256i x, __m256i q) {
  return _mm256_cmpeq_epi16(x, _mm256_sub_epi16(_mm256_slli_epi16(q, 8), q));
}

// Marks the pixels of set lanes, lane order being pixels 0-3, 8-11, 4-7,
// 12-15; `first` is a multiple of 16.
VL_AVX2 inline void Mark(std::uint8_t* marks, __m256i lanes, int first) {
  // One bit per lane: lanes 0-7 in bits 0-7, lanes 8-15 in bits 16-23.
  const unsigned b = unsigned(_mm256_movemask_epi8(_mm256_packs_epi16(lanes, _mm256_setzero_si256())));
  const std::uint16_t pixels = std::uint16_t((b & 0xF) | ((b >> 12) & 0xF0) | ((b << 4) & 0xF00) | ((b >> 8) & 0xF000));
  std::memcpy(marks + first / 8, &pixels, sizeof pixels);
}

// Blends `count` pixels (at most kBlendChunk) and marks the ones left to the
// rule, the last count % 16 among them; their destination bytes stay as they
// were.
template <bool kFullOpacity>
VL_AVX2 void BlendChunk(std::uint8_t* d, const std::uint8_t* s, int count, std::uint8_t opacity, std::uint8_t* marks) {
  // Four BGRA pixels of a half to blue, green, red and alpha quarters.
  const __m256i groupSource = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                               9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  // Four BGR pixels of a half to blue, green and red quarters; the second
  // register's high half holds its pixels from byte 4.
  const __m256i groupDestination = _mm256_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1, 0, 3, 6, 9, 1,
                                                    4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
  const __m256i groupDestinationFrom4 = _mm256_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1, 4, 7, 10,
                                                         13, 5, 8, 11, 14, 6, 9, 12, 15, -1, -1, -1, -1);
  // Blue, green and red quarters back to four BGR pixels.
  const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0, 4, 8, 1, 5, 9, 2,
                                              6, 10, 3, 7, 11, -1, -1, -1, -1);
  const __m256i firstSix = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
  const __m256i lastSix = _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 1);
  const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
  const __m256i opacityLanes = _mm256_set1_epi16(opacity);
  int i = 0;
  for (; i + kPixels <= count; i += kPixels) {
    const std::uint8_t* sp = s + 4 * i;
    std::uint8_t* dp = d + 3 * i;
    const __m256i S0 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp)), groupSource);
    const __m256i S1 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp + 32)), groupSource);
    const __m256i blueGreen = _mm256_unpacklo_epi32(S0, S1), redAlpha = _mm256_unpackhi_epi32(S0, S1);
    const __m256i alpha = _mm256_unpackhi_epi8(redAlpha, zero);
    // Transparent pixels keep the destination exactly: f = 0 and g = 1.
    const __m256i transparent = _mm256_cmpeq_epi16(alpha, zero);
    if (_mm256_movemask_epi8(transparent) == -1) continue;
    // Opaque pixels at full opacity take the source exactly: f = 1, g = 0.
    const __m256i opaque = kFullOpacity ? _mm256_cmpeq_epi16(alpha, k255) : zero;
    const __m256i src[3] = {_mm256_unpacklo_epi8(blueGreen, zero), _mm256_unpackhi_epi8(blueGreen, zero),
                            _mm256_unpacklo_epi8(redAlpha, zero)};
    const auto load = [](const std::uint8_t* p)
                          VL_AVX2 { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m256i D0 = _mm256_shuffle_epi8(_mm256_set_m128i(load(dp + 12), load(dp)), groupDestination);
    const __m256i D1 = _mm256_shuffle_epi8(_mm256_set_m128i(load(dp + 32), load(dp + 24)), groupDestinationFrom4);
    const __m256i dBlueGreen = _mm256_unpacklo_epi32(D0, D1), dRed = _mm256_unpackhi_epi32(D0, D1);
    const __m256i dst[3] = {_mm256_unpacklo_epi8(dBlueGreen, zero), _mm256_unpackhi_epi8(dBlueGreen, zero),
                            _mm256_unpacklo_epi8(dRed, zero)};
    const __m256i settled = _mm256_or_si256(transparent, opaque);
    __m256i result[3] = {dst[0], dst[1], dst[2]};
    __m256i whole = zero;
    if (_mm256_movemask_epi8(settled) != -1) {
      __m256i hs, hd, rs = zero, rd = zero;
      if (kFullOpacity) {
        hs = alpha;
        hd = _mm256_sub_epi16(k255, alpha);
      } else {
        const __m256i c = _mm256_mullo_epi16(alpha, opacityLanes);
        hs = Divide255(c);
        rs = _mm256_sub_epi16(c, _mm256_sub_epi16(_mm256_slli_epi16(hs, 8), hs));
        const __m256i remainder = _mm256_xor_si256(_mm256_cmpeq_epi16(rs, zero), _mm256_set1_epi16(-1));
        // A remainder borrows one from hd: 65025 - c = 255 (254 - hs) + (255 - rs).
        hd = _mm256_add_epi16(_mm256_sub_epi16(k255, hs), remainder);
        rd = _mm256_and_si256(remainder, _mm256_sub_epi16(k255, rs));
      }
      for (int c = 0; c < 3; ++c) {
        __m256i n255 = _mm256_add_epi16(_mm256_mullo_epi16(dst[c], hd), _mm256_mullo_epi16(src[c], hs));
        __m256i isWhole = _mm256_set1_epi16(-1);
        if (!kFullOpacity) {
          const __m256i e = _mm256_add_epi16(_mm256_mullo_epi16(dst[c], rd), _mm256_mullo_epi16(src[c], rs));
          const __m256i eQuotient = Divide255(e);
          isWhole = Is255Times(e, eQuotient);
          n255 = _mm256_add_epi16(n255, eQuotient);
        }
        result[c] = Divide255(n255);
        whole = _mm256_or_si256(whole, _mm256_and_si256(isWhole, Is255Times(n255, result[c])));
      }
      whole = _mm256_andnot_si256(settled, whole);
      Mark(marks, whole, i);
    }
    // The marked pixels keep all three channels for the rule to read.
    const __m256i keep = _mm256_or_si256(_mm256_andnot_si256(opaque, settled), whole);
    for (int c = 0; c < 3; ++c) {
      result[c] = _mm256_blendv_epi8(result[c], dst[c], keep);
      if (kFullOpacity) result[c] = _mm256_blendv_epi8(result[c], src[c], opaque);
    }
    const __m256i bg = _mm256_shuffle_epi32(_mm256_packus_epi16(result[0], result[1]), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256i red = _mm256_packus_epi16(result[2], result[2]);
    // Per half: pixels 0-3 (or 4-7) and 8-11 (or 12-15), blue, green, red.
    const __m256i first = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(bg, red), interleave);
    const __m256i second =
        _mm256_shuffle_epi8(_mm256_unpackhi_epi64(bg, _mm256_shuffle_epi32(red, _MM_SHUFFLE(1, 1, 1, 1))), interleave);
    const __m256i tail = _mm256_permutevar8x32_epi32(second, lastSix);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp),
                        _mm256_blend_epi32(_mm256_permutevar8x32_epi32(first, firstSix), tail, 0xC0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + 32), _mm256_castsi256_si128(tail));
  }
  // The last pixels of the chunk follow the rule itself.
  for (; i < count; ++i) marks[i / 8] |= std::uint8_t(1u << (i % 8));
}

}  // namespace

void BlendAvx2(std::uint8_t* d, const std::uint8_t* s, int count, const BlendFactors& factors) {
  BlendInChunks(d, s, count, factors, BlendChunk<true>, BlendChunk<false>, BlendListedPixelsAvx2);
}

}  // namespace gs::pixel

#endif
