/*
 * Ties font handles to the text engine. Creating a font opens its sized face once and stores it
 * beside the LOGFONTW; the measuring calls then go from DC to selected font to that face. When
 * they fail, the caller's output stays untouched.
 */
#include "platform/gdi/FontObject.h"

#include <algorithm>
#include <cstring>

#include "platform/base/Strings.h"

namespace win::gdi {

int FontObject::Describe(int size, void* out) const {
  // All or nothing: a larger buffer still receives just sizeof(LOGFONTW) bytes.
  if (!out || size < int(sizeof(LOGFONTW))) return 0;
  std::memcpy(out, &logfont, sizeof(LOGFONTW));
  return int(sizeof(LOGFONTW));
}

FontObject* LookupFont(HFONT handle) { return static_cast<FontObject*>(LookupObject(handle, OBJ_FONT)); }

DcFont FontOfDc(const DcObject& dc) {
  if (const FontObject* font = LookupFont(dc.state.font)) {
    // The pointer is borrowed from the font object's shared_ptr, so DcFont does not keep the face
    // alive.
    return DcFont{font->instance.get(), font->logfont.lfUnderline != 0, font->logfont.lfStrikeOut != 0};
  }
  return DcFont{text::DefaultFont().get(), false, false};
}

}  // namespace win::gdi

namespace win {

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) return 0;
  text::FontRequest request;
  const std::size_t nameLength = StrLenW(font->lfFaceName, std::size(font->lfFaceName));
  request.family.assign(font->lfFaceName, nameLength);
  request.height = font->lfHeight;
  // Zero or negative weights become FW_NORMAL, while 700 passes through.
  request.weight = font->lfWeight > 0 ? font->lfWeight : FW_NORMAL;
  request.italic = font->lfItalic != 0;
  std::shared_ptr<text::FontInstance> instance = text::OpenFont(request);
  // Stopping here means no handle is registered without a face.
  if (!instance) return 0;
  return HFONT(gdi::RegisterObject(std::make_unique<gdi::FontObject>(*font, std::move(instance))));
}

bool TextEngineReady(std::string* error) { return text::CheckFontConfiguration(error); }

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* out) {
  const gdi::DcObject* object = gdi::LookupDc(dc);
  if (!object || !out) return FALSE;
  const gdi::DcFont font = gdi::FontOfDc(*object);
  if (!font.instance) return FALSE;
  *out = font.instance->Metrics().tm;
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* out) {
  const gdi::DcObject* object = gdi::LookupDc(dc);
  // Null text is accepted with count 0: cx then measures an empty view and cy still gets the font
  // height.
  if (!object || !out || count < 0 || (!text && count > 0)) return FALSE;
  const gdi::DcFont font = gdi::FontOfDc(*object);
  if (!font.instance) return FALSE;
  std::vector<text::ShapedGlyph> glyphs;
  out->cx = font.instance->Shape(std::u16string_view(text ? text : u"", std::size_t(count)), &glyphs);
  out->cy = font.instance->Metrics().tm.tmHeight;
  return TRUE;
}

}  // namespace win
