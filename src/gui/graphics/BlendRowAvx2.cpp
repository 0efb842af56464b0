// The straight-alpha blend in exact whole-number arithmetic (see
// PixelRowsX86.h), 16 pixels at a time with AVX2.
//
// AVX2 shuffles stay within 128-bit halves, so the 16 lanes of a channel
// plane hold the pixels in the order 0-3, 8-11, 4-7, 12-15; the destination
// is read and written in the same order.
//
// Each 16-bit lane of a channel holds the source and the destination byte,
// both less 128 (signed bytes), and one byte multiply-add (vpmaddubsw) with
// two unsigned weights w and x gives w (s - 128) + x (d - 128), which lies
// within a signed 16-bit lane whenever w + x <= 255. Adding 128 (w + x) back
// gives w s + x d. At full opacity the weights are a and 255 - a, and
// a s + (255 - a) d is floor(n / 255) itself (e = 0); otherwise the weights
// are (hs, hd) and (rs, rd). The sums are taken one more than that, which
// makes each division by 255 a single multiply (see DivideBiased255).
//
// Groups of transparent pixels are skipped, and at full opacity groups of
// opaque ones copied. The last pixels of a chunk go through the same steps in
// a 16-pixel buffer.
#include "gui/graphics/PixelRowsX86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

namespace gs::pixel {

namespace {

#define VL_AVX2 __attribute__((target("avx2")))

constexpr int kPixels = 16;
static_assert(kBlendChunk % kPixels == 0);

// The kernel's constants, read from memory where they are used: kept in
// registers, they would crowd out the pixels, and made afresh (as the compiler
// does with constants it can see) they would cost instructions. The kernel
// reaches them through a pointer the compiler cannot see through.
struct Constants {
  // Four BGRA pixels of a half to blue, green, red and alpha quarters.
  alignas(32) std::int8_t groupSource[32] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                             0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  // Four BGR pixels of a half to blue, green and red quarters; the second
  // register's high half holds its pixels from byte 4.
  alignas(32) std::int8_t groupDestination[32] = {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1,
                                                  0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1};
  alignas(32) std::int8_t groupDestinationFrom4[32] = {0, 3, 6,  9,  1, 4, 7,  10, 2, 5, 8,  11, -1, -1, -1, -1,
                                                       4, 7, 10, 13, 5, 8, 11, 14, 6, 9, 12, 15, -1, -1, -1, -1};
  // Quarters back to four BGR pixels: blue, red, green (pixels 0-3 or 4-7),
  // and red, blue, -, green (8-11 or 12-15).
  alignas(32) std::int8_t interleaveFirst[32] = {0, 8, 4, 1, 9, 5, 2, 10, 6, 3, 11, 7, -1, -1, -1, -1,
                                                 0, 8, 4, 1, 9, 5, 2, 10, 6, 3, 11, 7, -1, -1, -1, -1};
  alignas(32) std::int8_t interleaveSecond[32] = {4, 12, 0, 5, 13, 1, 6, 14, 2, 7, 15, 3, -1, -1, -1, -1,
                                                  4, 12, 0, 5, 13, 1, 6, 14, 2, 7, 15, 3, -1, -1, -1, -1};
  // Four BGRA pixels of a half to four BGR pixels.
  alignas(32) std::int8_t dropAlpha[32] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1};
  // 32-bit lanes: the first 24 bytes of 12 + 12, the last 24, pixel order.
  alignas(32) std::int32_t firstSix[8] = {0, 1, 2, 4, 5, 6, 0, 0};
  alignas(32) std::int32_t lastSix[8] = {2, 4, 5, 6, 0, 0, 0, 1};
  alignas(32) std::int32_t pixelOrder[8] = {0, 4, 1, 5, 0, 0, 0, 0};
  alignas(32) std::uint32_t alphaBytes[8] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u,
                                             0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
  alignas(32) std::uint16_t signBits[16], divide255[16], k255[16], highWeights[16],
      lowWeights[16], bias255[16], bias254[16], k257[16], k258[16], two[16], wholeMark[16];
  constexpr Constants()
      : signBits(),
        divide255(),
        k255(),
        highWeights(),
        lowWeights(),
        bias255(),
        bias254(),
        k257(),
        k258(),
        two(),
        wholeMark() {
    for (int i = 0; i < 16; ++i) {
      signBits[i] = 0x8080, divide255[i] = 0x8081, k255[i] = 255;
      highWeights[i] = 254 << 8, lowWeights[i] = 255 << 8;  // (0, 254) and (0, 255)
      // The biases of the sums, plus the one that DivideBiased255 takes.
      bias255[i] = 128 * 255 + 1, bias254[i] = 128 * 254 + 1;
      k257[i] = 257, k258[i] = 258, two[i] = 2;
      wholeMark[i] = 0x0100;  // a remainder of 0 as RemainderInLowByte shows it, shifted up
    }
  }
};

constexpr Constants kConstants;

template <class T>
VL_AVX2 inline __m256i Load(const T (&values)[32 / sizeof(T)]) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(values));
}

// floor(x / 255) for every 16-bit x.
VL_AVX2 inline __m256i Divide255(__m256i x, const Constants& k) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, Load(k.divide255)), 7);
}

// floor(x / 255) for x = y + 1, y <= 65025, in one multiply: with y = 255 q + r
// (r < 255), 257 x = 65536 q + 257 (r + 1) - q, and 0 < 257 (r + 1) - q < 65536
// as q < 257 and 257 (r + 1) <= 65535, so floor(257 x / 65536) = q.
VL_AVX2 inline __m256i DivideBiased255(__m256i x, const Constants& k) { return _mm256_mulhi_epu16(x, Load(k.k257)); }

// For x = 255 q + r + b with r < 255 and b = 0 or 1 (b = 1 as above), and its
// quotient q: x + q = 256 q + r + b, so the low byte of x + q is r + b.
VL_AVX2 inline __m256i RemainderInLowByte(__m256i x, __m256i q) { return _mm256_add_epi16(x, q); }

// w (s - 128) + x (d - 128) for the byte pairs (s - 128, d - 128) of `pairs`
// and the weights (w, x) of `weights`.
VL_AVX2 inline __m256i WeightedSum(__m256i weights, __m256i pairs) { return _mm256_maddubs_epi16(weights, pairs); }

// Each byte of `a`, or of `b` where `mask` has its top bit set. Written out,
// as the compiler would otherwise test the top bits once more first.
VL_AVX2 inline __m256i SelectBytes(__m256i a, __m256i b, __m256i mask) {
  __m256i selected;
  asm("vpblendvb %3, %2, %1, %0" : "=x"(selected) : "x"(a), "x"(b), "x"(mask));
  return selected;
}

// Writes 16 BGR pixels: `first` holds pixels 0-3 and 4-7 in the low 12 bytes
// of its halves, `second` pixels 8-11 and 12-15.
VL_AVX2 inline void StorePixels(std::uint8_t* dp, __m256i first, __m256i second, const Constants& k) {
  const __m256i tail = _mm256_permutevar8x32_epi32(second, Load(k.lastSix));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp),
                      _mm256_blend_epi32(_mm256_permutevar8x32_epi32(first, Load(k.firstSix)), tail, 0xC0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + 32), _mm256_castsi256_si128(tail));
}

// Blends 16 pixels and returns the ones left to the rule, bit i for pixel i;
// their destination bytes stay as they were.
template <bool kFullOpacity>
VL_AVX2 inline unsigned BlendGroup(std::uint8_t* dp, const std::uint8_t* sp, __m256i opacityLanes, const Constants& k) {
  const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp));
  const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp + 32));
  // Transparent pixels keep the destination exactly: f = 0 and g = 1.
  if (_mm256_testz_si256(_mm256_or_si256(s0, s1), Load(k.alphaBytes))) return 0;
  if (kFullOpacity && _mm256_testc_si256(_mm256_and_si256(s0, s1), Load(k.alphaBytes))) {
    // Opaque pixels at full opacity take the source exactly: f = 1, g = 0.
    StorePixels(dp, _mm256_shuffle_epi8(s0, Load(k.dropAlpha)), _mm256_shuffle_epi8(s1, Load(k.dropAlpha)), k);
    return 0;
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i S0 = _mm256_shuffle_epi8(s0, Load(k.groupSource)), S1 = _mm256_shuffle_epi8(s1, Load(k.groupSource));
  // Bytes, per half: blue then green, and red then alpha, of pixels 0-3 and
  // 8-11 (4-7 and 12-15 in the high half).
  const __m256i blueGreen = _mm256_unpacklo_epi32(S0, S1), redAlpha = _mm256_unpackhi_epi32(S0, S1);
  const auto load = [](const std::uint8_t* p) VL_AVX2 { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m256i D0 = _mm256_shuffle_epi8(_mm256_set_m128i(load(dp + 12), load(dp)), Load(k.groupDestination));
  const __m256i D1 = _mm256_shuffle_epi8(_mm256_set_m128i(load(dp + 32), load(dp + 24)), Load(k.groupDestinationFrom4));
  // The destination in the same order, its red bytes followed by zeros.
  const __m256i dBlueGreen = _mm256_unpacklo_epi32(D0, D1), dRed = _mm256_unpackhi_epi32(D0, D1);
  // (s - 128, d - 128) per channel.
  const __m256i signBits = Load(k.signBits);
  const __m256i pairs[3] = {_mm256_xor_si256(_mm256_unpacklo_epi8(blueGreen, dBlueGreen), signBits),
                            _mm256_xor_si256(_mm256_unpackhi_epi8(blueGreen, dBlueGreen), signBits),
                            _mm256_xor_si256(_mm256_unpacklo_epi8(redAlpha, dRed), signBits)};

  // The low bytes of `remainders` become one in pixels where some channel's
  // result is whole; those of `settled` have a bit above the lowest set in
  // pixels that are exact whatever their result.
  __m256i result[3], remainders, settled;
  if (kFullOpacity) {
    // Weights (a, 255 - a), biased by 128 * 255.
    const __m256i weights = _mm256_unpackhi_epi8(redAlpha, _mm256_xor_si256(redAlpha, _mm256_cmpeq_epi8(zero, zero)));
    // Transparent and opaque pixels: as a signed lane, (a, 255 - a) is -256
    // for a = 0 and 255 for a = 255, and at least 510 in size for the others;
    // 258 less its size, saturated, is 2 or 3 for them and 0 for the others.
    settled = _mm256_subs_epu16(Load(k.k258), _mm256_abs_epi16(weights));
    for (int c = 0; c < 3; ++c) {
      const __m256i n255 = _mm256_add_epi16(WeightedSum(weights, pairs[c]), Load(k.bias255));
      result[c] = DivideBiased255(n255, k);
      const __m256i remainder = RemainderInLowByte(n255, result[c]);
      remainders = c == 0 ? remainder : _mm256_min_epu8(remainders, remainder);
    }
  } else {
    const __m256i alpha = _mm256_unpackhi_epi8(redAlpha, zero);
    // Transparent pixels: 2 - a, saturated, is 2 for them (1 for a = 1, which
    // leaves the test below as it is).
    settled = _mm256_subs_epu16(Load(k.two), alpha);
    // c = 255 hs + rs and 65025 - c = 255 (254 - hs) + (255 - rs): the weights
    // (hs, 254 - hs) and (rs, 255 - rs), whose lanes are 65024 - 255 hs and
    // 65280 - 255 rs. They add up to 254 and 255, hence the biases of the two
    // sums, 128 * 254 and 128 * 255.
    const __m256i c = _mm256_mullo_epi16(alpha, opacityLanes);
    const __m256i hs255 = _mm256_mullo_epi16(Divide255(c, k), Load(k.k255));
    const __m256i high = _mm256_sub_epi16(Load(k.highWeights), hs255);
    const __m256i low =
        _mm256_sub_epi16(Load(k.lowWeights), _mm256_mullo_epi16(_mm256_sub_epi16(c, hs255), Load(k.k255)));
    for (int ch = 0; ch < 3; ++ch) {
      const __m256i e = _mm256_add_epi16(WeightedSum(low, pairs[ch]), Load(k.bias255));
      const __m256i eQuotient = DivideBiased255(e, k);
      const __m256i n255 = _mm256_add_epi16(_mm256_add_epi16(WeightedSum(high, pairs[ch]), Load(k.bias254)), eQuotient);
      result[ch] = DivideBiased255(n255, k);
      // Whole when both divisions leave no remainder: both low bytes are one
      // (two bytes from 1 to 255 give 1 when or-ed only if both are 1).
      const __m256i remainder = _mm256_or_si256(RemainderInLowByte(e, eQuotient), RemainderInLowByte(n255, result[ch]));
      remainders = ch == 0 ? remainder : _mm256_min_epu8(remainders, remainder);
    }
  }
  // The marked pixels keep all three channels for the rule to read.
  const __m256i marked =
      _mm256_cmpeq_epi16(_mm256_slli_epi16(_mm256_or_si256(remainders, settled), 8), Load(k.wholeMark));
  const __m256i markedBytes = _mm256_packs_epi16(marked, marked);
  const __m256i bgBytes = SelectBytes(_mm256_packus_epi16(result[0], result[1]), dBlueGreen, markedBytes);
  const __m256i red = SelectBytes(_mm256_packus_epi16(result[2], result[2]), dRed, markedBytes);
  // Per half, bgBytes holds the blue of pixels 0-3 and 8-11 (4-7 and 12-15 in
  // the high half), then their green, and red their reds twice. For pixels
  // 0-3 their reds take the place of the blue of 8-11, for 8-11 theirs that
  // of the blue of 0-3: blends rather than shuffles, which some processors
  // run on one port only.
  const __m256i redsSwapped = _mm256_shuffle_epi32(red, _MM_SHUFFLE(0, 1, 0, 1));
  StorePixels(dp, _mm256_shuffle_epi8(_mm256_blend_epi32(bgBytes, redsSwapped, 0x22), Load(k.interleaveFirst)),
              _mm256_shuffle_epi8(_mm256_blend_epi32(bgBytes, redsSwapped, 0x11), Load(k.interleaveSecond)), k);

  // The marks in pixel order.
  return unsigned(_mm256_movemask_epi8(_mm256_permutevar8x32_epi32(markedBytes, Load(k.pixelOrder)))) & 0xFFFF;
}

// Blends `count` pixels (at most kBlendChunk) and lists the ones left to the
// rule.
template <bool kFullOpacity>
VL_AVX2 int BlendChunk(std::uint8_t* d, const std::uint8_t* s, int count, std::uint8_t opacity, std::uint16_t* listed) {
  const __m256i opacityLanes = _mm256_set1_epi16(opacity);
  const Constants* constants = &kConstants;
  asm("" : "+r"(constants));
  // One bit per pixel, eight pixels a byte.
  alignas(8) std::uint8_t marks[kBlendChunk / 8 + 8];
  std::uint8_t* groupMarksAt = marks;
  int i = 0;
  for (; i + kPixels <= count; i += kPixels, groupMarksAt += 2) {
    const auto groupMarks = std::uint16_t(BlendGroup<kFullOpacity>(d + 3 * i, s + 4 * i, opacityLanes, *constants));
    std::memcpy(groupMarksAt, &groupMarks, sizeof groupMarks);
  }
  if (i < count) {
    // The last pixels, padded with transparent ones that change nothing.
    const int rest = count - i;
    alignas(32) std::uint8_t source[4 * kPixels] = {};
    std::uint8_t destination[3 * kPixels] = {};
    std::memcpy(source, s + 4 * i, std::size_t(4 * rest));
    std::memcpy(destination, d + 3 * i, std::size_t(3 * rest));
    const auto groupMarks = std::uint16_t(BlendGroup<kFullOpacity>(destination, source, opacityLanes, *constants));
    std::memcpy(marks + i / 8, &groupMarks, sizeof groupMarks);
    std::memcpy(d + 3 * i, destination, std::size_t(3 * rest));
    i += kPixels;
  }
  std::memset(marks + i / 8, 0, 8);
  // The marked pixels listed from words of 64 marks: eight slots a word,
  // filled in turn from its lowest mark, without a branch per pixel (slots
  // past its last mark are written but not counted, within the list's slack);
  // words without marks are passed over, and marks past the eighth (rare)
  // take a loop of their own.
  int n = 0;
  for (int word = 0; 64 * word < i; ++word) {
    std::uint64_t bits;
    std::memcpy(&bits, marks + 8 * word, 8);
    if (!bits) continue;
    const int marked = __builtin_popcountll(bits);
    const int first = 64 * word;
    for (int slot = 0; slot < 8; ++slot, bits &= bits - 1)
      listed[n + slot] = std::uint16_t(first + __builtin_ctzll(bits | std::uint64_t(1) << 63));
    for (int slot = 8; bits; ++slot, bits &= bits - 1) listed[n + slot] = std::uint16_t(first + __builtin_ctzll(bits));
    n += marked;
  }
  return n;
}

}  // namespace

void BlendAvx2(std::uint8_t* d, const std::uint8_t* s, int count, const BlendFactors& factors) {
  BlendInChunks(d, s, count, factors, BlendChunk<true>, BlendChunk<false>, BlendListedPixelsAvx2);
}

}  // namespace gs::pixel

#endif
