#pragma once
// A window region from a picture: every pixel whose colour lies outside a key
// colour range belongs to the region. The panel clips itself with it (key
// magenta) and the mask form copies that clip.
//
// The region is built from one-pixel-high runs: each row is scanned left to
// right and every maximal run of non-key pixels becomes one rectangle
// (x0, y, x1, y + 1). Runs are never merged across rows; only the union of the
// runs is observable, and the region's own banding takes care of the rest.
#include "platform/base/Cpu.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gs {

// The key colours: a pixel is a key pixel when each of its blue, green and red
// bytes lies between the key's channel and the key's channel plus the
// tolerance's channel, capped at 255. The tolerance only widens the range
// upward. The fourth (alpha) byte of a pixel is ignored.
class KeyColorRange {
 public:
  KeyColorRange(win::COLORREF key, win::COLORREF tolerance);

  // `pixel` as a 32-bit word read from memory: 0xAARRGGBB.
  bool IsKey(std::uint32_t pixel) const;

  // Lowest and highest key pixel words; the alpha byte spans 0..255, so that
  // a byte-wise range test on whole words ignores it.
  std::uint32_t Low() const { return m_low; }
  std::uint32_t High() const { return m_high; }

 private:
  std::uint32_t m_low;
  std::uint32_t m_high;
};

// Appends the runs of non-key pixels of one row of `width` 32-bit pixels as
// rectangles on row y, with vector instructions where the build has them.
void AppendRowRuns(const std::uint32_t* row, int width, int y, const KeyColorRange& range, std::vector<win::RECT>& out);

// The same scan written pixel by pixel; the fast path must agree with it.
void AppendRowRunsLiteral(const std::uint32_t* row, int width, int y, const KeyColorRange& range,
                          std::vector<win::RECT>& out);

namespace pixel {
// The kernels AppendRowRuns chooses from: each turns n <= 4096 pixels into
// mask words, 64 pixels to a word, bit set for a key pixel, bits past n set.
using KeyMaskFn = void (*)(const std::uint32_t* pixels, int n, std::uint32_t low, std::uint32_t high,
                           std::uint64_t* words);
const win::detail::KernelTable<KeyMaskFn>& KeyMaskKernels();
}  // namespace pixel

// Rectangles handed to the region builder in one step at most.
constexpr std::size_t kRegionBatch = 2000;

// The region of all pixels of `bitmap` outside the key range, owned by the
// caller; 0 (none) for no bitmap, a bitmap without pixels (width or height 0)
// or a failed conversion. A picture made only of key pixels gives an empty
// region, not none. Key and tolerance are 0x00BBGGRR values.
win::HRGN CreateRegionFromBitmap(win::HBITMAP bitmap, win::COLORREF key, win::COLORREF tolerance);

}  // namespace gs
