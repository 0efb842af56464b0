#pragma once
// Internal: draws laid-out text into pixels. Coverage blends the text colour
// over the colour bytes only; the alpha byte of a 32-bit target stays as it
// was, which is what the text painters rely on when they draw white text on
// black and read the coverage back from the blue byte.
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

// Draws `layout`, whose coordinates are logical, with `offset` added to reach
// target pixels, into the parts of the target inside `clip` (target pixels).
void RenderText(FontInstance& font, const TextLayout& layout, POINT offset, const TextPaint& paint,
                std::span<const RECT> clip, const PixelTarget& target);

}  // namespace win::text
