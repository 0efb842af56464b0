#pragma once
// Row kernels for x86 processors that are chosen at run time.
#include "gui/graphics/PixelRows.h"

namespace gs::pixel {

#if defined(__x86_64__) || defined(__i386__)
// The blend 32 pixels at a time; needs AVX-512 BW, VBMI and VBMI2.
void BlendAvx512(std::uint8_t* bgr, const std::uint8_t* bgra, int count, const BlendFactors& factors);
bool CanBlendAvx512();
#endif

}  // namespace gs::pixel
