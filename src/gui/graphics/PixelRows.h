#pragma once
// Row kernels of the 32-bit bitmap operations: premultiplication and the
// straight-alpha blend onto 24-bit rows. Each has a literal form, written
// exactly as the rule reads, and faster forms in a kernel table (see
// platform/base/Cpu.h) that must give the same bytes (the tests compare them).
#include "platform/base/Cpu.h"

#include <cstdint>

namespace gs::pixel {

// Every colour byte c of `count` blue-green-red-alpha pixels becomes
// floor(c * a / 255), a being the pixel's alpha.
void PremultiplyRow(std::uint8_t* bgra, int count);
void PremultiplyRowLiteral(std::uint8_t* bgra, int count);

// The factors of the straight-alpha blend for one opacity, per source alpha,
// computed in double precision exactly as the rule states:
// f = (opacity / 255) * (alpha / 255), g = 1 - f.
struct BlendFactors {
  explicit BlendFactors(std::uint8_t opacity);
  std::uint8_t opacity;
  double f[256];
  double g[256];
};

// Blends `count` straight-alpha source pixels (blue, green, red, alpha) onto
// 24-bit destination pixels: d = trunc(s * f + d * g) for each colour.
void BlendRow(std::uint8_t* bgr, const std::uint8_t* bgra, int count, const BlendFactors& factors);
void BlendRowLiteral(std::uint8_t* bgr, const std::uint8_t* bgra, int count, const BlendFactors& factors);

// The rule for the listed pixels of a row only; the fast kernels leave to it
// the pixels whose exact result is a whole number, where the rule's double
// arithmetic may fall one short. Compiled for the baseline processor, so that
// no instruction set changes how it rounds.
void BlendListedPixelsLiteral(std::uint8_t* bgr, const std::uint8_t* bgra, const std::uint16_t* pixels, int count,
                              const BlendFactors& factors);

// The kernels PremultiplyRow and BlendRow choose from, the literal loops
// being the portable ones.
using PremultiplyRowFn = void (*)(std::uint8_t*, int);
using BlendRowFn = void (*)(std::uint8_t*, const std::uint8_t*, int, const BlendFactors&);
const win::detail::KernelTable<PremultiplyRowFn>& PremultiplyRowKernels();
const win::detail::KernelTable<BlendRowFn>& BlendRowKernels();

}  // namespace gs::pixel
