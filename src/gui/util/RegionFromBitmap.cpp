#include "gui/util/RegionFromBitmap.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VL_REGION_SSE2 1
#endif

namespace gs {

namespace {

using win::COLORREF;
using win::RECT;

std::uint32_t ChannelHigh(unsigned key, unsigned tolerance) { return std::min(255u, key + tolerance); }

bool InByteRange(std::uint32_t pixel, std::uint32_t low, std::uint32_t high, int shift) {
  const std::uint32_t v = (pixel >> shift) & 0xFF;
  return v >= ((low >> shift) & 0xFF) && v <= ((high >> shift) & 0xFF);
}

// ---- key masks -------------------------------------------------------------
//
// A row is turned into a bit mask first (bit set: key pixel), 64 pixels to a
// word, then the runs are read off the mask with bit scans. The mask is where
// the time goes; it is computed with vector range tests: a byte v lies in
// [lo, hi] exactly when both saturating differences lo - v and v - hi are zero.
// Bits past the end of the row are set, so that an open run ends there.
//
// SSE2 (always there on x86-64) does the vector work: 256- and 512-bit
// versions of the same loop measured slower on our machines.

constexpr int kChunkPixels = 4096;
constexpr int kChunkWords = kChunkPixels / 64;

// The key test for many pixels in a row: a colour byte v lies in [lo, hi]
// exactly when v - lo, wrapped, is at most hi - lo, which needs no branch.
class ScalarKeyTest {
 public:
  ScalarKeyTest(std::uint32_t low, std::uint32_t high)
      : m_lowB(low & 0xFF),
        m_lowG((low >> 8) & 0xFF),
        m_lowR((low >> 16) & 0xFF),
        m_spanB((high & 0xFF) - m_lowB),
        m_spanG(((high >> 8) & 0xFF) - m_lowG),
        m_spanR(((high >> 16) & 0xFF) - m_lowR) {}

  bool IsKey(std::uint32_t p) const {
    return (((p & 0xFF) - m_lowB) <= m_spanB) & ((((p >> 8) & 0xFF) - m_lowG) <= m_spanG) &
           ((((p >> 16) & 0xFF) - m_lowR) <= m_spanR);
  }

 private:
  std::uint32_t m_lowB, m_lowG, m_lowR, m_spanB, m_spanG, m_spanR;
};

// Mask word of n <= 64 pixels; bits from n upward are set.
std::uint64_t KeyMaskWordScalar(const std::uint32_t* px, int n, std::uint32_t low, std::uint32_t high) {
  const ScalarKeyTest test(low, high);
  std::uint64_t word = n < 64 ? ~std::uint64_t(0) << n : 0;
  for (int i = 0; i < n; ++i) word |= std::uint64_t(test.IsKey(px[i])) << i;
  return word;
}

void KeyMaskScalar(const std::uint32_t* px, int n, std::uint32_t low, std::uint32_t high, std::uint64_t* words) {
  for (int i = 0; i < n; i += 64) *words++ = KeyMaskWordScalar(px + i, std::min(64, n - i), low, high);
}

#ifdef VL_REGION_SSE2

// With a zero tolerance (the panel's case) a key pixel is one whose low three
// bytes equal the key's, which is cheaper to test than a range. The range word
// `high` differs from `low` only in the alpha byte exactly then.
bool IsExactKey(std::uint32_t low, std::uint32_t high) { return (high & 0x00FFFFFFu) == low; }

// Fills the mask words of n pixels, `Lanes` pixels at a time through `keyBits`
// (which returns one bit per pixel); only the last few pixels of a row that do
// not fill a vector are tested one by one.
template <int Lanes, class KeyBits>
inline __attribute__((always_inline)) void FillKeyMask(const std::uint32_t* px, int n, std::uint32_t low,
                                                       std::uint32_t high, std::uint64_t* words,
                                                       const KeyBits& keyBits) {
  int i = 0;
  for (; i + 64 <= n; i += 64) {
    std::uint64_t word = 0;
#pragma GCC unroll 16
    for (int j = 0; j < 64; j += Lanes) word |= keyBits(px + i + j) << j;
    *words++ = word;
  }
  if (i == n) return;
  const int rest = n - i;
  int j = 0;
  std::uint64_t word = 0;
  for (; j + Lanes <= rest; j += Lanes) word |= keyBits(px + i + j) << j;
  *words = word | KeyMaskWordScalar(px + i + j, rest - j, low, high) << j;
}

template <bool Exact>
void KeyMaskSse2Body(const std::uint32_t* px, int n, std::uint32_t low, std::uint32_t high, std::uint64_t* words) {
  const __m128i lo = _mm_set1_epi32(int(low));
  const __m128i hi = _mm_set1_epi32(int(high));
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  const __m128i zero = _mm_setzero_si128();
  const auto keyBits = [&](const std::uint32_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i key = Exact ? _mm_cmpeq_epi32(_mm_and_si128(v, rgb), lo)
                              : _mm_cmpeq_epi32(_mm_or_si128(_mm_subs_epu8(lo, v), _mm_subs_epu8(v, hi)), zero);
    return std::uint64_t(unsigned(_mm_movemask_ps(_mm_castsi128_ps(key))));
  };
  FillKeyMask<4>(px, n, low, high, words, keyBits);
}

void KeyMaskSse2(const std::uint32_t* px, int n, std::uint32_t low, std::uint32_t high, std::uint64_t* words) {
  if (IsExactKey(low, high)) {
    KeyMaskSse2Body<true>(px, n, low, high, words);
  } else {
    KeyMaskSse2Body<false>(px, n, low, high, words);
  }
}

#endif

// Reads runs of clear bits off a row's mask, carrying an open run from one
// chunk of the row to the next.
class RunReader {
 public:
  RunReader(int y, std::vector<RECT>& out) : m_y(y), m_out(out) {}

  void Read(const std::uint64_t* words, int wordCount, int firstPixel) {
    for (int i = 0; i < wordCount; ++i) ReadWord(words[i], firstPixel + 64 * i);
  }

  void Finish(int width) {
    if (m_open) Emit(width);
  }

 private:
  void ReadWord(std::uint64_t word, int base) {
    // Whole words of the current kind need no bit scan.
    if (word == (m_open ? 0 : ~std::uint64_t(0))) return;
    int bit = 0;
    while (bit < 64) {
      const std::uint64_t from = ~std::uint64_t(0) << bit;
      const std::uint64_t rest = (m_open ? word : ~word) & from;
      if (!rest) return;
      bit = std::countr_zero(rest);
      if (m_open) {
        Emit(base + bit);
      } else {
        m_start = base + bit;
        m_open = true;
      }
    }
  }

  void Emit(int end) {
    m_out.push_back(RECT{m_start, m_y, end, m_y + 1});
    m_open = false;
  }

  int m_y;
  std::vector<RECT>& m_out;
  bool m_open = false;
  int m_start = 0;
};

// ---- region building -------------------------------------------------------

class RegionAccumulator {
 public:
  ~RegionAccumulator() {
    if (m_result) win::DeleteObject(m_result);
  }

  std::vector<RECT>& Pending() { return m_pending; }

  // Hands every complete batch of pending rectangles to the region.
  void FlushFullBatches() {
    std::size_t done = 0;
    while (m_pending.size() - done >= kRegionBatch) {
      AddPart(m_pending.data() + done, kRegionBatch);
      done += kRegionBatch;
    }
    if (done) m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(done));
  }

  // The last batch is added also when it is empty, so that a picture made only
  // of key pixels still yields a region.
  win::HRGN Finish() {
    FlushFullBatches();
    AddPart(m_pending.data(), m_pending.size());
    m_pending.clear();
    return std::exchange(m_result, nullptr);
  }

 private:
  void AddPart(const RECT* rects, std::size_t count) {
    const win::HRGN part = win::CreateRegionFromRects(rects, count);
    if (!m_result) {
      m_result = part;
    } else if (part) {
      win::CombineRgn(m_result, m_result, part, win::RGN_OR);
      win::DeleteObject(part);
    }
  }

  std::vector<RECT> m_pending;
  win::HRGN m_result = 0;
};

// A 32-bit copy of a picture stored in another pixel format; 0 on failure.
win::HBITMAP CopyAs32Bit(win::HBITMAP source, int width, int height) {
  const win::HBITMAP copy = win::CreateDIBitmap32(width, height, 32);
  if (!copy) return 0;
  const win::HDC dst = win::CreateCompatibleDC(0);
  const win::HDC src = win::CreateCompatibleDC(dst);
  bool ok = dst && src;
  if (ok) {
    const win::HGDIOBJ oldDst = win::SelectObject(dst, copy);
    const win::HGDIOBJ oldSrc = win::SelectObject(src, source);
    ok = win::BitBlt(dst, 0, 0, width, height, src, 0, 0, win::SRCCOPY) != 0;
    win::SelectObject(src, oldSrc);
    win::SelectObject(dst, oldDst);
  }
  if (src) win::DeleteDC(src);
  if (dst) win::DeleteDC(dst);
  if (!ok) {
    win::DeleteObject(copy);
    return 0;
  }
  return copy;
}

win::HRGN RegionOf32BitBitmap(win::HBITMAP bitmap, int width, int height, const KeyColorRange& range) {
  RegionAccumulator region;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(win::BitmapRow(bitmap, y));
    if (!row) return 0;
    AppendRowRuns(row, width, y, range, region.Pending());
    region.FlushFullBatches();
  }
  return region.Finish();
}

}  // namespace

KeyColorRange::KeyColorRange(COLORREF key, COLORREF tolerance) {
  const std::uint32_t red = ChannelHigh(win::GetRValue(key), win::GetRValue(tolerance));
  const std::uint32_t green = ChannelHigh(win::GetGValue(key), win::GetGValue(tolerance));
  const std::uint32_t blue = ChannelHigh(win::GetBValue(key), win::GetBValue(tolerance));
  m_low = (std::uint32_t(win::GetRValue(key)) << 16) | (std::uint32_t(win::GetGValue(key)) << 8) | win::GetBValue(key);
  m_high = 0xFF000000u | (red << 16) | (green << 8) | blue;
}

bool KeyColorRange::IsKey(std::uint32_t pixel) const {
  return InByteRange(pixel, m_low, m_high, 0) && InByteRange(pixel, m_low, m_high, 8) &&
         InByteRange(pixel, m_low, m_high, 16);
}

const win::detail::KernelTable<pixel::KeyMaskFn>& pixel::KeyMaskKernels() {
  using win::detail::Isa;
#ifdef VL_REGION_SSE2
  static constexpr win::detail::KernelTable<pixel::KeyMaskFn> kTable{{Isa::kPortable, KeyMaskScalar},
                                                                     {Isa::kSse2, KeyMaskSse2}};
#else
  static constexpr win::detail::KernelTable<pixel::KeyMaskFn> kTable{{Isa::kPortable, KeyMaskScalar}};
#endif
  return kTable;
}

void AppendRowRuns(const std::uint32_t* row, int width, int y, const KeyColorRange& range, std::vector<RECT>& out) {
  const pixel::KeyMaskFn keyMask = pixel::KeyMaskKernels().Get();
  std::uint64_t words[kChunkWords];
  RunReader reader(y, out);
  for (int first = 0; first < width; first += kChunkPixels) {
    const int n = std::min(kChunkPixels, width - first);
    keyMask(row + first, n, range.Low(), range.High(), words);
    reader.Read(words, (n + 63) / 64, first);
  }
  reader.Finish(width);
}

void AppendRowRunsLiteral(const std::uint32_t* row, int width, int y, const KeyColorRange& range,
                          std::vector<RECT>& out) {
  int x = 0;
  while (x < width) {
    const int x0 = x;
    while (x < width && !range.IsKey(row[x])) ++x;
    if (x > x0) out.push_back(RECT{x0, y, x, y + 1});
    ++x;
  }
}

win::HRGN CreateRegionFromBitmap(win::HBITMAP bitmap, COLORREF key, COLORREF tolerance) {
  if (!bitmap) return 0;
  win::BITMAP info;
  if (!win::GetObject(bitmap, sizeof info, &info)) return 0;
  const int width = info.bmWidth;
  const int height = info.bmHeight;
  // A picture without pixels has no 32-bit copy to scan.
  if (width <= 0 || height <= 0) return 0;

  const KeyColorRange range(key, tolerance);
  if (info.bmBitsPixel == 32) return RegionOf32BitBitmap(bitmap, width, height, range);

  const win::HBITMAP copy = CopyAs32Bit(bitmap, width, height);
  if (!copy) return 0;
  const win::HRGN region = RegionOf32BitBitmap(copy, width, height, range);
  win::DeleteObject(copy);
  return region;
}

}  // namespace gs
