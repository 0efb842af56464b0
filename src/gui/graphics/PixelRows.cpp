// Portable row kernels and the choice among all of them.
#include "gui/graphics/PixelRows.h"

#include "gui/graphics/PixelRowsX86.h"

namespace gs::pixel {

// Works in place and writes only the three colour bytes, so alpha stays as it was read. The
// product is at most 255 * 255 = 65025 and the division drops the fraction: colour 200 at alpha
// 128 gives 25600 / 255 = 100.39, stored as 100.
void PremultiplyRowLiteral(std::uint8_t* p, int count) {
  for (int i = 0; i < count; ++i, p += 4) {
    unsigned a = p[3];
    p[0] = std::uint8_t(p[0] * a / 255);
    p[1] = std::uint8_t(p[1] * a / 255);
    p[2] = std::uint8_t(p[2] * a / 255);
  }
}

BlendFactors::BlendFactors(std::uint8_t opacity) : opacity(opacity) {
  for (int a = 0; a < 256; ++a) {
    // Indexed by source alpha, so the pixel loops need no division. Opacity 128 with alpha 128
    // gives f = 0.252 and g = 0.748.
    f[a] = (opacity / 255.0) * (a / 255.0);
    g[a] = 1 - f[a];
  }
}

namespace {

inline void BlendPixel(std::uint8_t* d, const std::uint8_t* s, const BlendFactors& k) {
  const double f = k.f[s[3]], g = k.g[s[3]];
  // The int conversion drops the fraction instead of rounding: s = 200 over d = 100 at f = 0.252
  // is 50.4 + 74.8 = 125.2, stored as 125.
  for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(int(s[c] * f + d[c] * g));
}

}  // namespace

void BlendRowLiteral(std::uint8_t* d, const std::uint8_t* s, int count, const BlendFactors& k) {
  for (int i = 0; i < count; ++i, d += 3, s += 4) BlendPixel(d, s, k);
}

void BlendListedPixelsLiteral(std::uint8_t* d, const std::uint8_t* s, const std::uint16_t* pixels, int count,
                              const BlendFactors& k) {
  for (int i = 0; i < count; ++i) {
    // A listed number is a pixel's position counted from d and s, hence the strides of 3 and 4
    // bytes.
    const unsigned pixel = pixels[i];
    BlendPixel(d + 3 * pixel, s + 4 * pixel, k);
  }
}

const win::detail::KernelTable<PremultiplyRowFn>& PremultiplyRowKernels() {
  using win::detail::Isa;
#if defined(__x86_64__) || defined(__i386__)
  // Static, because callers receive a reference to the table.
  static constexpr win::detail::KernelTable<PremultiplyRowFn> kTable{
      {Isa::kPortable, PremultiplyRowLiteral}, {Isa::kSse2, PremultiplySse2}, {Isa::kAvx2, PremultiplyAvx2}};
#else
  static constexpr win::detail::KernelTable<PremultiplyRowFn> kTable{{Isa::kPortable, PremultiplyRowLiteral}};
#endif
  return kTable;
}

const win::detail::KernelTable<BlendRowFn>& BlendRowKernels() {
  using win::detail::Isa;
#if defined(__x86_64__) || defined(__i386__)
  static constexpr win::detail::KernelTable<BlendRowFn> kTable{
      {Isa::kPortable, BlendRowLiteral}, {Isa::kAvx2, BlendAvx2}, {Isa::kAvx512Vbmi, BlendAvx512}};
#else
  static constexpr win::detail::KernelTable<BlendRowFn> kTable{{Isa::kPortable, BlendRowLiteral}};
#endif
  return kTable;
}

void PremultiplyRow(std::uint8_t* p, int count) { PremultiplyRowKernels().Get()(p, count); }

void BlendRow(std::uint8_t* d, const std::uint8_t* s, int count, const BlendFactors& k) {
  BlendRowKernels().Get()(d, s, count, k);
}

}  // namespace gs::pixel
