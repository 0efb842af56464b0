// DrawText on device contexts: the DC supplies the font, the colours, the
// background mode, the viewport origin and the clip region; layout and
// rasterising are the text engine's.
#include <vector>

#include "platform/base/Strings.h"
#include "platform/gdi/FontObject.h"
#include "platform/gdi/TextRaster.h"

namespace win {

namespace {

// Drawing coordinates stay well inside 32-bit arithmetic.
constexpr LONG kCoordinateLimit = 1 << 27;

// Both limits are inclusive. The widest accepted rectangle spans 2^28, an eighth of the 32-bit
// range, which leaves room for adding offsets.
bool Reasonable(const RECT& r) {
  for (LONG v : {r.left, r.top, r.right, r.bottom}) {
    if (v < -kCoordinateLimit || v > kCoordinateLimit) return false;
  }
  return true;
}

}  // namespace

int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format) {
  gdi::DcObject* object = gdi::LookupDc(dc);
  if (!object || !rect || !Reasonable(*rect)) return 0;
  // A null text counts as empty whatever `count` says, so StrLenW never sees the null pointer.
  if (!text) count = 0;
  const std::size_t length = count < 0 ? StrLenW(text) : std::size_t(count);
  const gdi::DcFont font = gdi::FontOfDc(*object);
  if (!font.instance) return 0;

  const text::TextLayout layout =
      text::LayoutText(*font.instance, std::u16string_view(text ? text : u"", length), *rect, format);
  // Measuring changes only the right and bottom edges and ends before a draw target is needed.
  if (format & DT_CALCRECT) {
    rect->right = layout.bounds.right;
    rect->bottom = layout.bounds.bottom;
    return layout.result;
  }

  gdi::DrawTarget target;
  if (!gdi::GetDrawTarget(dc, &target)) return layout.result;
  if (!(format & DT_NOCLIP)) {
    // `rect` is logical and the clip is in pixels, so the rectangle is moved by the full offset
    // first: left 3 with offset 15 clips at pixel 18.
    target.clip.IntersectRect(RECT{rect->left + target.offset.x, rect->top + target.offset.y,
                                   rect->right + target.offset.x, rect->bottom + target.offset.y});
  }
  int boxes = 0;
  // The boxes belong to `target.clip`, so they are fetched after its last change and copied for
  // the renderer.
  const pixman_box32_t* box = pixman_region32_rectangles(target.clip.get(), &boxes);
  std::vector<RECT> clip;
  clip.reserve(std::size_t(boxes));
  for (int i = 0; i < boxes; ++i) clip.push_back(RECT{box[i].x1, box[i].y1, box[i].x2, box[i].y2});

  const gdi::BitmapObject& bitmap = *target.bitmap;
  const text::PixelTarget pixels{bitmap.bits, bitmap.stride, bitmap.width, bitmap.height, bitmap.bpp};
  text::TextPaint paint;
  paint.color = object->state.textColor;
  paint.opaque = object->state.bkMode == OPAQUE;
  paint.background = object->state.bkColor;
  paint.underline = font.underline;
  paint.strikeout = font.strikeout;
  text::RenderText(*font.instance, layout, target.offset, paint, clip, pixels);
  return layout.result;
}

int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  if (!text) return DrawTextW(dc, nullptr, 0, rect, format);
  // `count` is in bytes here, and a negative one means the text ends at its null. Conversion can
  // change the length, so the wide size is passed on: a two-byte UTF-8 letter becomes one unit.
  const std::string_view narrow = count < 0 ? std::string_view(text) : std::string_view(text, std::size_t(count));
  const std::u16string wide = FromUtf8(narrow);
  return DrawTextW(dc, wide.c_str(), int(wide.size()), rect, format);
}

}  // namespace win
