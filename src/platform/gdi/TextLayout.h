#pragma once
// Internal: how DrawText lays text out in a rectangle. Mnemonic prefixes are
// taken out, the text is split into lines at line breaks (and, when asked, at
// word boundaries to fit the width), lines too wide get their ellipsis, tabs
// expand to stops of eight average character widths, and every line is
// placed by the alignment flags. The result is geometry only; drawing it is
// TextRaster's job.
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/FontEngine.h"

namespace win::text {

// A run of glyphs between tabs, starting `x` pixels into its line.
struct LaidSegment {
  int x = 0;
  std::vector<ShapedGlyph> glyphs;
};

// A horizontal stretch of a line to underline (a mnemonic character).
struct Span {
  int x0 = 0;
  int x1 = 0;
};

struct LaidLine {
  std::u16string text;  // as shown: prefixes taken out, ellipsis put in
  int x = 0;            // left edge, in the rectangle's coordinates
  int y = 0;            // top edge
  int width = 0;
  std::vector<LaidSegment> segments;
  std::vector<Span> mnemonics;  // relative to the line's left edge
};

struct TextLayout {
  std::vector<LaidLine> lines;
  int lineHeight = 0;
  int ascent = 0;
  // The rectangle the text occupies; DT_CALCRECT reports it.
  RECT bounds{};
  // What DrawText returns: the text's height, or with DT_VCENTER or DT_BOTTOM
  // on a single line the offset from the rectangle's top to the text's bottom.
  int result = 0;
};

TextLayout LayoutText(FontInstance& font, std::u16string_view text, const RECT& rect, UINT format);

}  // namespace win::text
