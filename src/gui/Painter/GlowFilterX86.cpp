// The glow row kernels for SSE2, AVX2 and AVX-512BW. Each set is compiled with
// its instruction set enabled for its functions only and chosen at run time, so
// the program runs on any x86-64 processor.
#include <cstdint>

#include "gui/Painter/GlowFilterFast.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace glow {

namespace sse2 {
#pragma GCC push_options
#pragma GCC target("sse2")
struct V {
  static constexpr int kLanes = 8;
  using T = __m128i;
  static T Zero() { return _mm_setzero_si128(); }
  static T Load(const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(std::uint16_t* p, T v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // SSE2 has no unsigned 16-bit maximum: max(a, b) = (a -sat b) + b.
  static T Max(T a, T b) { return _mm_add_epi16(_mm_subs_epu16(a, b), b); }
  static T Mul(T a, T b) { return _mm_mullo_epi16(a, b); }
  static void StoreShr8(std::int32_t* out, T v) {
    const T s = _mm_srli_epi16(v, 8);
    const T zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(s, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(s, zero));
  }
};
#include "gui/Painter/GlowRowOps.inc"
#pragma GCC pop_options
}  // namespace sse2

namespace avx2 {
#pragma GCC push_options
#pragma GCC target("avx2")
struct V {
  static constexpr int kLanes = 16;
  using T = __m256i;
  static T Zero() { return _mm256_setzero_si256(); }
  static T Load(const std::uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(std::uint16_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static T Max(T a, T b) { return _mm256_max_epu16(a, b); }
  static T Mul(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static void StoreShr8(std::int32_t* out, T v) {
    const T s = _mm256_srli_epi16(v, 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvtepu16_epi32(_mm256_castsi256_si128(s)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_cvtepu16_epi32(_mm256_extracti128_si256(s, 1)));
  }
};
#include "gui/Painter/GlowRowOps.inc"
#pragma GCC pop_options
}  // namespace avx2

namespace avx512 {
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
struct V {
  static constexpr int kLanes = 32;
  using T = __m512i;
  static T Zero() { return _mm512_setzero_si512(); }
  static T Load(const std::uint16_t* p) { return _mm512_loadu_si512(p); }
  static void Store(std::uint16_t* p, T v) { _mm512_storeu_si512(p, v); }
  static T Max(T a, T b) { return _mm512_max_epu16(a, b); }
  static T Mul(T a, T b) { return _mm512_mullo_epi16(a, b); }
  static void StoreShr8(std::int32_t* out, T v) {
    const T s = _mm512_srli_epi16(v, 8);
    // The zero-masking forms avoid GCC 12's false "maybe uninitialized" on the
    // plain ones.
    const __m256i low = _mm512_maskz_extracti64x4_epi64(0xFF, s, 0);
    const __m256i high = _mm512_maskz_extracti64x4_epi64(0xFF, s, 1);
    _mm512_storeu_si512(out, _mm512_maskz_cvtepu16_epi32(0xFFFF, low));
    _mm512_storeu_si512(out + 16, _mm512_maskz_cvtepu16_epi32(0xFFFF, high));
  }
};
#include "gui/Painter/GlowRowOps.inc"
#pragma GCC pop_options
}  // namespace avx512

const RowOps& Sse2RowOps() { return sse2::kOps; }
const RowOps& Avx2RowOps() { return avx2::kOps; }
const RowOps& Avx512RowOps() { return avx512::kOps; }

}  // namespace glow

#endif
