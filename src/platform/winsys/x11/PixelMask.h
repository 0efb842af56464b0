#pragma once
// Which pixels of a top-level window's content are shown: those that differ
// from the colour key, or those with any alpha. The result is a region, which
// the backend turns into the window's shape.
#include "platform/gdi/Gdi.h"

namespace win::x11 {

enum class MaskRule {
  NotKey,    // every pixel whose colour (alpha ignored) differs from the key
  AnyAlpha,  // every pixel whose alpha is not 0
};

// The kept pixels of `pixels` inside `area` (pixel coordinates, cut to the
// bitmap), as a new region the caller deletes. `key` is 0x00BBGGRR.
HRGN KeptPixels(HBITMAP pixels, RECT area, MaskRule rule, COLORREF key);

}  // namespace win::x11
