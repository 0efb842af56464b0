#pragma once
// Blend kernels for x86 processors, chosen at run time.
//
// The rule d = trunc(s * f + d * g), f = (opacity / 255) * (a / 255), is
// evaluated in double precision. Its exact value is v = n / 65025 with
// n = d * (65025 - c) + s * c and c = opacity * a. When v is not a whole
// number it lies at least 1 / 65025 from both neighbouring integers, far more
// than the double rounding error (about 1e-13), so the rule gives floor(v).
// When v is whole the double sum may land just below it and the rule give
// v - 1; such pixels are listed and left to the rule itself, which reads
// their untouched destination.
//
// floor(v) and whether v is whole come out of 16-bit lanes exactly. With
// c = 255 hs + rs and 65025 - c = 255 hd + rd (rs < 255, rd <= 255, and
// rs + rd <= 255: the AVX-512 kernel takes rd = 0 when rs = 0, the AVX2 one
// rd = 255 - rs always), n = 255 (d hd + s hs) + e with e = d rd + s rs <=
// 65025, so floor(n / 255) = d hd + s hs + floor(e / 255) <= 65025 and
// floor(v) = floor(floor(n / 255) / 255); v is whole when both divisions
// leave no remainder. At full opacity c = 255 a, so rs = rd = 0 and e = 0.
// Transparent pixels (f = 0) and, at full opacity, opaque ones (f = 1) are
// exact without any of this.
#include "gui/graphics/PixelRows.h"

namespace gs::pixel {

#if defined(__x86_64__) || defined(__i386__)
// One pass of a fast kernel over at most kBlendChunk pixels: blends them and
// lists, in increasing order, the pixels it leaves to the rule, whose
// destination bytes it leaves as they were. Returns how many it listed; it may
// write up to kListSlack entries past them.
constexpr int kBlendChunk = 4096;
constexpr int kListSlack = 32;
using BlendChunkFn = int (*)(std::uint8_t* bgr, const std::uint8_t* bgra, int count, std::uint8_t opacity,
                             std::uint16_t* listed);

// The rule for the listed pixels of a chunk, eight at a time in double lanes
// (BlendListedX86.cpp); `end` counts the row's pixels from the chunk's start.
using BlendListedFn = void (*)(std::uint8_t* bgr, const std::uint8_t* bgra, const std::uint16_t* pixels, int count,
                               int end, const BlendFactors& factors);
void BlendListedPixelsAvx2(std::uint8_t* bgr, const std::uint8_t* bgra, const std::uint16_t* pixels, int count, int end,
                           const BlendFactors& factors);
void BlendListedPixelsAvx512(std::uint8_t* bgr, const std::uint8_t* bgra, const std::uint16_t* pixels, int count,
                             int end, const BlendFactors& factors);

// Blends a row chunk by chunk with a kernel's pass for full opacity or for
// the other opacities, each chunk followed by the rule for its listed pixels.
void BlendInChunks(std::uint8_t* bgr, const std::uint8_t* bgra, int count, const BlendFactors& factors,
                   BlendChunkFn fullOpacity, BlendChunkFn otherOpacity, BlendListedFn rule);

// 32 pixels at a time; needs AVX-512 BW, VBMI and VBMI2.
void BlendAvx512(std::uint8_t* bgr, const std::uint8_t* bgra, int count, const BlendFactors& factors);

// 16 pixels at a time; needs AVX2.
void BlendAvx2(std::uint8_t* bgr, const std::uint8_t* bgra, int count, const BlendFactors& factors);

// Premultiplication, 4 and 8 pixels at a time.
void PremultiplySse2(std::uint8_t* bgra, int count);
void PremultiplyAvx2(std::uint8_t* bgra, int count);
#endif

}  // namespace gs::pixel
