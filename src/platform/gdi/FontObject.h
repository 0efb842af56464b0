#pragma once
// Internal: the font object behind an HFONT, and how drawing calls find the
// font of a device context.
#include <memory>

#include "platform/gdi/FontEngine.h"
#include "platform/gdi/GdiObjects.h"

namespace win::gdi {

struct FontObject final : GdiObject {
  FontObject(const LOGFONTW& logfont, std::shared_ptr<text::FontInstance> instance)
      : GdiObject(OBJ_FONT), logfont(logfont), instance(std::move(instance)) {}
  int Describe(int size, void* out) const override;

  const LOGFONTW logfont;
  const std::shared_ptr<text::FontInstance> instance;
};

FontObject* LookupFont(HFONT handle);

// The font a DC draws with: its selected font, or the default font when none
// is selected. Null only when the system has no usable font.
struct DcFont {
  text::FontInstance* instance = nullptr;
  bool underline = false;
  bool strikeout = false;
};
DcFont FontOfDc(const DcObject& dc);

}  // namespace win::gdi
