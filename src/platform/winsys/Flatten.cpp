#include "platform/winsys/Flatten.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace win {
namespace {

using Mode = TopLevelView::Mode;

// Premultiplied `s` scaled by `alpha`, over `d`, each product rounded to the
// nearest value.
inline void Over(BYTE* d, const BYTE* s, unsigned alpha) {
  unsigned sa = (unsigned(s[3]) * alpha + 127) / 255;
  for (int c = 0; c < 3; ++c) {
    unsigned sc = (unsigned(s[c]) * alpha + 127) / 255;
    d[c] = BYTE(std::min(255u, sc + (unsigned(d[c]) * (255 - sa) + 127) / 255));
  }
  d[3] = 255;
}

// Lays the pixels of `v` that lie inside `clip` (screen coordinates) onto
// `out`, whose top-left is at `origin` on the screen.
void Lay(const TopLevelView& v, const RECT& clip, HBITMAP out, POINT origin) {
  BITMAP src{};
  if (!v.pixels || !GetObject(v.pixels, sizeof src, &src)) return;
  RECT area = clip;
  RECT content{v.rect.left, v.rect.top, v.rect.left + src.bmWidth, v.rect.top + src.bmHeight};
  if (!IntersectRect(&area, &area, &content)) return;
  const COLORREF key = v.key & 0xFFFFFF;
  for (LONG y = area.top; y < area.bottom; ++y) {
    const BYTE* s = BitmapRow(v.pixels, int(y - v.rect.top)) + (area.left - v.rect.left) * 4;
    BYTE* d = BitmapRow(out, int(y - origin.y)) + (area.left - origin.x) * 4;
    for (LONG x = area.left; x < area.right; ++x, s += 4, d += 4) {
      const bool keyed = (v.mode == Mode::ColorKey || v.mode == Mode::ColorKeyAlpha) && RGB(s[2], s[1], s[0]) == key;
      if (keyed) continue;
      switch (v.mode) {
        case Mode::PerPixelAlpha: Over(d, s, v.constantAlpha); break;
        case Mode::ConstantAlpha:
        case Mode::ColorKeyAlpha: {
          const BYTE opaque[4] = {s[0], s[1], s[2], 255};
          Over(d, opaque, v.constantAlpha);
          break;
        }
        default:
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
          d[3] = 255;
          break;
      }
    }
  }
}

// The parts of `v` that show, in screen coordinates: its rectangle, cut to its
// window region.
std::vector<RECT> ShownRects(const TopLevelView& v) {
  if (!v.region) return {v.rect};
  std::vector<RECT> rects(GetRegionRects(v.region, nullptr, 0));
  GetRegionRects(v.region, rects.data(), rects.size());
  for (RECT& r : rects) OffsetRect(&r, v.rect.left, v.rect.top);
  return rects;
}

}  // namespace

HBITMAP FlattenOver(const TopLevelView& top, const std::vector<TopLevelView>& beneath) {
  if (!top.pixels) return 0;
  HBITMAP out = CreateDIBitmap32(top.rect.Width(), top.rect.Height(), 32);
  if (!out) return 0;
  const POINT origin{top.rect.left, top.rect.top};
  for (const TopLevelView& v : beneath) {
    if (!v.shown || v.mode == Mode::Nothing) continue;
    for (RECT r : ShownRects(v))
      if (IntersectRect(&r, &r, &top.rect)) Lay(v, r, out, origin);
  }
  for (RECT r : ShownRects(top))
    if (IntersectRect(&r, &r, &top.rect)) Lay(top, r, out, origin);
  // Pixels nothing was laid on are opaque black, like the silhouette they replace.
  for (int y = 0; y < top.rect.Height(); ++y) {
    BYTE* p = BitmapRow(out, y);
    for (int x = 0; x < top.rect.Width(); ++x) p[x * 4 + 3] = 255;
  }
  return out;
}

}  // namespace win
