#pragma once
// Fonts and text drawing. Faces are found by family name through fontconfig,
// rasterised by FreeType with grey anti-aliasing and shaped by HarfBuzz; glyph
// images are cached per face and size, so repeated captions cost little.
#include "platform/base/Types.h"

#include <string>
#include <string_view>

namespace win {

enum : LONG { FW_NORMAL = 400, FW_BOLD = 700 };

struct LOGFONTW {
  // Positive: cell height in pixels (ascent plus descent); negative: character
  // height (cell height minus internal leading); 0: a default size.
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 1;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char16_t lfFaceName[32] = {};
};

// Never fails for a missing family: fontconfig's best match stands in.
HFONT CreateFontIndirectW(const LOGFONTW* font);

// Whether fonts can be found at all (fontconfig configured, a font
// installed); when not, `error` tells the user what is missing. Programs call
// it at start so that a broken set-up is reported instead of drawing no text.
bool TextEngineReady(std::string* error);

struct TEXTMETRICW {
  LONG tmHeight = 0;  // ascent + descent
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
};
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* out);
BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* out);

enum : UINT {
  DT_TOP = 0x0000,
  DT_LEFT = 0x0000,
  DT_CENTER = 0x0001,
  DT_RIGHT = 0x0002,
  DT_VCENTER = 0x0004,
  DT_BOTTOM = 0x0008,
  DT_WORDBREAK = 0x0010,
  DT_SINGLELINE = 0x0020,
  DT_EXPANDTABS = 0x0040,
  DT_NOCLIP = 0x0100,
  DT_CALCRECT = 0x0400,
  DT_NOPREFIX = 0x0800,
  DT_PATH_ELLIPSIS = 0x4000,
  DT_END_ELLIPSIS = 0x8000,
  DT_WORD_ELLIPSIS = 0x40000,
};

// Draws (or with DT_CALCRECT measures) text in the DC's selected font and text
// colour; returns the height of the text drawn, 0 on failure. `count` -1 means
// zero-terminated. Glyph coverage blends the text colour over the colour bytes;
// the alpha byte of a 32-bit target is left as it was.
int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format);
int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format);  // UTF-8

}  // namespace win
