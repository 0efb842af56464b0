// Pixel transfers between device contexts: fills, single pixels, copies,
// stretched copies and premultiplied alpha blending, all composed by pixman.
//
// Each call resolves both DCs to their bitmaps (DrawTarget), wraps the pixels
// in short-lived pixman images and composes one destination rectangle through
// the destination's clip. Format conversion (8, 24 and 32 bits) is pixman's.
#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>

namespace win {

using namespace gdi;

namespace {

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

pixman_color_t Color16(BYTE r, BYTE g, BYTE b, BYTE a) {
  return pixman_color_t{std::uint16_t(r * 257), std::uint16_t(g * 257), std::uint16_t(b * 257), std::uint16_t(a * 257)};
}

// The destination rectangle in target pixels, intersected with the clip.
Region ClippedArea(const DrawTarget& target, int x, int y, int w, int h) {
  Region area = target.clip;
  area.IntersectRect(RECT{x + target.offset.x, y + target.offset.y, x + target.offset.x + w, y + target.offset.y + h});
  return area;
}

void FillArea(const DrawTarget& target, const Region& area, pixman_color_t color) {
  if (area.Empty()) return;
  const PixmanImage dst = target.bitmap->NewImage();
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(area.get()), &n);
  pixman_image_fill_boxes(PIXMAN_OP_SRC, dst.get(), &color, n, boxes);
}

// Runs one composite into `area` (target pixels); `src` and `mask` are placed
// so that target pixel (dx, dy) reads source pixel (sx, sy).
void CompositeArea(pixman_op_t op, pixman_image_t* src, pixman_image_t* mask, const DrawTarget& target,
                   const Region& area, int sx, int sy, int dx, int dy) {
  if (area.Empty()) return;
  const PixmanImage dst = target.bitmap->NewImage();
  pixman_image_set_clip_region32(dst.get(), const_cast<pixman_region32_t*>(area.get()));
  RECT box = area.Extents();
  pixman_image_composite32(op, src, mask, dst.get(), sx + (box.left - dx), sy + (box.top - dy), 0, 0, box.left, box.top,
                           box.Width(), box.Height());
}

// A copy of a rectangle of a bitmap, for transfers whose source and
// destination are the same pixels. `rect` lies inside the bitmap.
PixmanImage SnapshotOf(const BitmapObject& bmp, const RECT& rect) {
  const PixmanImage whole = bmp.NewImage();
  PixmanImage copy(pixman_image_create_bits(bmp.Format(), rect.Width(), rect.Height(), nullptr, 0));
  if (!copy) return nullptr;
  if (bmp.bpp == 8) pixman_image_set_indexed(copy.get(), GreyPalette());
  pixman_image_composite32(PIXMAN_OP_SRC, whole.get(), nullptr, copy.get(), rect.left, rect.top, 0, 0, 0, 0,
                           rect.Width(), rect.Height());
  return copy;
}

// The source of a transfer: an image whose pixel (ox, oy) is the top-left
// pixel of the source rectangle.
struct Source {
  PixmanImage image;
  int ox = 0;
  int oy = 0;
};

// Prepares the source rectangle (target pixels of `src`) for reading while
// `dst` is written; copies it first when both are the same bitmap.
bool PrepareSource(Source* out, const DrawTarget& src, const RECT& rect, const DrawTarget& dst) {
  if (src.bitmap == dst.bitmap) {
    RECT inside{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, src.bitmap->width),
                std::min(rect.bottom, src.bitmap->height)};
    if (IsRectEmpty(&inside)) return false;
    out->image = SnapshotOf(*src.bitmap, inside);
    out->ox = rect.left - inside.left;
    out->oy = rect.top - inside.top;
  } else {
    out->image = src.bitmap->NewImage();
    out->ox = rect.left;
    out->oy = rect.top;
  }
  return out->image != nullptr;
}

// A transform mapping target pixels of the destination rectangle onto the
// source rectangle (both normalised), with mirroring when asked.
void SetScaling(pixman_image_t* src, const RECT& d, const RECT& s, bool mirrorX, bool mirrorY, int filterMode) {
  double scaleX = double(s.Width()) / d.Width();
  double scaleY = double(s.Height()) / d.Height();
  pixman_f_transform_t f;
  pixman_f_transform_init_identity(&f);
  f.m[0][0] = mirrorX ? -scaleX : scaleX;
  f.m[0][2] = mirrorX ? s.right + d.left * scaleX : s.left - d.left * scaleX;
  f.m[1][1] = mirrorY ? -scaleY : scaleY;
  f.m[1][2] = mirrorY ? s.bottom + d.top * scaleY : s.top - d.top * scaleY;
  pixman_transform_t t;
  pixman_transform_from_pixman_f_transform(&t, &f);
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, filterMode == HALFTONE ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
  // Samples at the edge of the source take the edge pixels instead of nothing.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
}

int StretchModeOf(HDC dc) {
  DcObject* object = LookupDc(dc);
  return object ? object->state.stretchMode : COLORONCOLOR;
}

// Normalises a possibly mirrored extent; returns whether it was mirrored.
bool Normalise(int* pos, int* size) {
  if (*size >= 0) return false;
  *pos += *size;
  *size = -*size;
  return true;
}

PixmanImage NewSolidAlpha(BYTE alpha) {
  pixman_color_t color = Color16(0, 0, 0, alpha);
  return PixmanImage(pixman_image_create_solid_fill(&color));
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DrawTarget target;
  BrushObject* object = LookupBrush(brush);
  if (!rect || !object || !GetDrawTarget(dc, &target)) return 0;
  BYTE r = GetRValue(object->color), g = GetGValue(object->color), b = GetBValue(object->color);
  BYTE a = 255;
  if (object->premultiplied && target.bitmap->bpp == 32) {
    a = object->alpha;
    r = BYTE(r * a / 255);
    g = BYTE(g * a / 255);
    b = BYTE(b * a / 255);
  }
  FillArea(target, ClippedArea(target, rect->left, rect->top, rect->Width(), rect->Height()), Color16(r, g, b, a));
  return 1;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DrawTarget target;
  if (!GetDrawTarget(dc, &target)) return CLR_INVALID;
  int px = x + target.offset.x, py = y + target.offset.y;
  if (!pixman_region32_contains_point(target.clip.get(), px, py, nullptr)) return CLR_INVALID;
  BYTE* p = target.bitmap->Row(py);
  BYTE r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  switch (target.bitmap->bpp) {
    case 8: {
      // The same luminance weights pixman uses when converting to grey.
      p[px] = BYTE((r * 153 + g * 301 + b * 58) >> 9);
      return RGB(p[px], p[px], p[px]);
    }
    case 24:
      p += 3 * px;
      p[0] = b, p[1] = g, p[2] = r;
      break;
    default:
      p += 4 * px;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
      break;
  }
  return RGB(r, g, b);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DrawTarget target;
  if (!GetDrawTarget(dc, &target)) return CLR_INVALID;
  int px = x + target.offset.x, py = y + target.offset.y;
  if (!pixman_region32_contains_point(target.clip.get(), px, py, nullptr)) return CLR_INVALID;
  const BYTE* p = target.bitmap->Row(py);
  switch (target.bitmap->bpp) {
    case 8: return RGB(p[px], p[px], p[px]);
    case 24: p += 3 * px; break;
    default: p += 4 * px; break;
  }
  return RGB(p[2], p[1], p[0]);
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  DrawTarget to;
  if (!GetDrawTarget(dst, &to) || w < 0 || h < 0) return FALSE;
  if (rop == BLACKNESS || rop == WHITENESS) {
    // Every bit of the pixel is cleared or set, alpha included.
    BYTE v = rop == BLACKNESS ? 0 : 255;
    FillArea(to, ClippedArea(to, x, y, w, h), Color16(v, v, v, v));
    return TRUE;
  }
  if (rop != SRCCOPY) return FALSE;
  DrawTarget from;
  if (!GetDrawTarget(src, &from)) return FALSE;
  if (w == 0 || h == 0) return TRUE;

  int fx = sx + from.offset.x, fy = sy + from.offset.y;  // source rectangle in source pixels
  int tx = x + to.offset.x, ty = y + to.offset.y;
  // Only pixels that exist in the source are copied; the rest stays as it was.
  Region area = ClippedArea(to, x, y, w, h);
  area.IntersectRect(RECT{tx - fx, ty - fy, tx - fx + from.bitmap->width, ty - fy + from.bitmap->height});
  if (area.Empty()) return TRUE;
  Source source;
  if (!PrepareSource(&source, from, RECT{fx, fy, fx + w, fy + h}, to)) return TRUE;
  CompositeArea(PIXMAN_OP_SRC, source.image.get(), nullptr, to, area, source.ox, source.oy, tx, ty);
  return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (w == sw && h == sh && w >= 0 && h >= 0) return BitBlt(dst, x, y, w, h, src, sx, sy, rop);
  DrawTarget to, from;
  if (rop != SRCCOPY || !GetDrawTarget(dst, &to) || !GetDrawTarget(src, &from)) return FALSE;
  bool mirrorX = Normalise(&x, &w) != Normalise(&sx, &sw);
  bool mirrorY = Normalise(&y, &h) != Normalise(&sy, &sh);
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;

  RECT d{x + to.offset.x, y + to.offset.y, x + to.offset.x + w, y + to.offset.y + h};
  RECT s{sx + from.offset.x, sy + from.offset.y, sx + from.offset.x + sw, sy + from.offset.y + sh};
  Region area = ClippedArea(to, x, y, w, h);
  if (area.Empty()) return TRUE;
  Source source;
  if (!PrepareSource(&source, from, s, to)) return TRUE;
  OffsetRect(&s, source.ox - s.left, source.oy - s.top);
  SetScaling(source.image.get(), d, s, mirrorX, mirrorY, StretchModeOf(dst));
  // The transform maps target pixels directly, so source and target origins coincide.
  CompositeArea(PIXMAN_OP_SRC, source.image.get(), nullptr, to, area, 0, 0, 0, 0);
  return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend) {
  DrawTarget to, from;
  if (blend.BlendOp != AC_SRC_OVER || !GetDrawTarget(dst, &to) || !GetDrawTarget(src, &from)) return FALSE;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
  RECT s{sx + from.offset.x, sy + from.offset.y, sx + from.offset.x + sw, sy + from.offset.y + sh};
  if (s.left < 0 || s.top < 0 || s.right > from.bitmap->width || s.bottom > from.bitmap->height) return FALSE;

  Region area = ClippedArea(to, x, y, w, h);
  BYTE k = blend.SourceConstantAlpha;
  if (area.Empty() || (k == 0 && (blend.AlphaFormat & AC_SRC_ALPHA))) return TRUE;
  Source source;
  if (!PrepareSource(&source, from, s, to)) return TRUE;
  int tx = x + to.offset.x, ty = y + to.offset.y;
  int ox = source.ox, oy = source.oy;
  if (sw != w || sh != h) {
    RECT local{ox, oy, ox + sw, oy + sh};
    SetScaling(source.image.get(), RECT{tx, ty, tx + w, ty + h}, local, false, false, StretchModeOf(dst));
    ox = tx, oy = ty;  // the transform maps target pixels directly
  }
  const PixmanImage constant = k == 255 ? PixmanImage() : NewSolidAlpha(k);

  if (blend.AlphaFormat & AC_SRC_ALPHA) {
    // Premultiplied source-over: d = s*k + d*(1 - a*k/255).
    CompositeArea(PIXMAN_OP_OVER, source.image.get(), constant.get(), to, area, ox, oy, tx, ty);
    return TRUE;
  }
  // Constant alpha only: d = s*k + d*(1 - k) for every channel, which is the
  // destination faded by 1 - k and then the source scaled by k added to it.
  if (k == 255) {
    CompositeArea(PIXMAN_OP_SRC, source.image.get(), nullptr, to, area, ox, oy, tx, ty);
    return TRUE;
  }
  CompositeArea(PIXMAN_OP_OUT_REVERSE, constant.get(), nullptr, to, area, 0, 0, 0, 0);
  CompositeArea(PIXMAN_OP_ADD, source.image.get(), constant.get(), to, area, ox, oy, tx, ty);
  return TRUE;
}

}  // namespace win
