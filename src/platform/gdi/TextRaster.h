#pragma once
// Internal: draws laid-out text into pixels. Coverage blends the text colour
// over the colour bytes only; the alpha byte of a 32-bit target stays as it
// was, which is what the text painters rely on when they draw white text on
// black and read the coverage back from the blue byte.
#include <cstdint>
#include <span>

#include "platform/gdi/TextLayout.h"

namespace win::text {

// Pixels to draw into: rows top to bottom, 8 (grey), 24 or 32 bits per pixel.
struct PixelTarget {
  BYTE* bits = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
};

struct TextPaint {
  COLORREF color = 0;
  bool opaque = false;  // fill each line's cell with the background first
  COLORREF background = 0;
  bool underline = false;
  bool strikeout = false;
};

// Blends the colour `color` over `count` 32-bit pixels from `pixels` with the
// coverages from `coverage`: each colour byte d becomes
// (c * a + d * (255 - a) + 127) / 255, so full coverage gives c exactly and
// none leaves d; the alpha byte stays. Four pixels at a time where the
// processor allows, with the same result as one at a time.
void BlendCoverage32(BYTE* pixels, const std::uint8_t* coverage, int count, COLORREF color);
// The same rule one pixel at a time, for tests to hold the fast pass to.
void BlendCoverage32Reference(BYTE* pixels, const std::uint8_t* coverage, int count, COLORREF color);

// The same rule over `count` 8-bit pixels with one grey level: each byte d
// becomes (grey * a + d * (255 - a) + 127) / 255. Sixteen pixels at a time
// where the processor allows, with the same result as one at a time.
void BlendCoverage8(BYTE* pixels, const std::uint8_t* coverage, int count, BYTE grey);
void BlendCoverage8Reference(BYTE* pixels, const std::uint8_t* coverage, int count, BYTE grey);

// Draws `layout`, whose coordinates are logical, with `offset` added to reach
// target pixels, into the parts of the target inside `clip` (target pixels).
void RenderText(FontInstance& font, const TextLayout& layout, POINT offset, const TextPaint& paint,
                std::span<const RECT> clip, const PixelTarget& target);

}  // namespace win::text
