/*
 * Blends, copies and loads bitmaps by two routes: a straight-alpha blend computed row by row in
 * memory, and the platform's AlphaBlend between device contexts. The clipped forms first shrink
 * the rectangle and shift the source origin together, then call the plain form. The canvas forms
 * copy the canvas area into a temporary bitmap, blend there and copy the result back. The straight
 * route expects colours not yet multiplied by alpha, whereas image files are loaded premultiplied
 * for the platform route.
 */
#include "gui/graphics/image.h"

#include "gui/graphics/ImageDecoder.h"
#include "gui/graphics/PixelRows.h"
#include "platform/base/Assert.h"
#include "platform/winsys/User.h"

#include <algorithm>
#include <string>

namespace gs {

using vcl::TBitmap;
using vcl::TCanvas;
using vcl::TPoint;
using vcl::TRect;

namespace {

std::uint8_t* Row(TBitmap* bitmap, int y) { return static_cast<std::uint8_t*>(bitmap->ScanLine(y)); }

// Edges are exclusive, so a right edge equal to the width still passes: left 90 with width 10 fits
// a bitmap 100 wide.
bool Inside(TBitmap* bitmap, int left, int top, int width, int height) {
  return left >= 0 && top >= 0 && left + width <= bitmap->Width() && top + height <= bitmap->Height();
}

}  // namespace

void PremultiplyBitmap(TBitmap* bitmap) {
  // Nothing records that the pixels were multiplied, so a second call darkens them again: 200 at
  // alpha 128 becomes 100, then 50.
  if (bitmap->PixelFormat() != vcl::pf32bit) return;
  for (int y = 0; y < bitmap->Height(); ++y) pixel::PremultiplyRow(Row(bitmap, y), bitmap->Width());
}

void CopyCanvasToBitmap(TCanvas* canvas, TBitmap* bitmap, const TRect& source) {
  bitmap->SetWidth(source.Width());
  bitmap->SetHeight(source.Height());
  win::BitBlt(bitmap->Canvas()->Handle(), 0, 0, bitmap->Width(), bitmap->Height(), canvas->Handle(), source.Left,
              source.Top, win::SRCCOPY);
}

void CopyBitmapToCanvas(TCanvas* canvas, const TRect& dest, TBitmap* bitmap, TPoint origin) {
  canvas->SetCopyMode(vcl::cmSrcCopy);
  canvas->CopyRect(dest, bitmap->Canvas(),
                   TRect(origin.X, origin.Y, origin.X + dest.Width(), origin.Y + dest.Height()));
}

// With a 100 x 100 destination, a 30 x 30 source, rect (-10, 0, 50, 40) and origin (0, 0), the
// left edge moves to 0 and the origin to (10, 0). That leaves 20 source columns and 30 rows, so
// the result is (0, 0, 20, 30).
TRect ClipBlendArea(TBitmap* dst, const TRect& rect, TBitmap* src, TPoint& origin) {
  TRect r = rect;
  if (r.Left < 0) {
    origin.X -= r.Left;
    r.Left = 0;
  }
  // A negative origin means the source starts further right, so the rectangle's left edge moves
  // instead. The right edge stays put, which keeps the remaining pixels aligned.
  if (origin.X < 0) {
    r.Left -= origin.X;
    origin.X = 0;
  }
  if (r.Top < 0) {
    origin.Y -= r.Top;
    r.Top = 0;
  }
  if (origin.Y < 0) {
    r.Top -= origin.Y;
    origin.Y = 0;
  }
  // Held at zero when the origin lies beyond the source, so the width becomes empty rather than
  // growing backwards.
  int availW = std::max(src->Width() - origin.X, 0);
  int availH = std::max(src->Height() - origin.Y, 0);
  r.Right = std::min(r.Right, dst->Width());
  r.Bottom = std::min(r.Bottom, dst->Height());
  if (r.Width() > availW) r.Right = r.Left + availW;
  if (r.Height() > availH) r.Bottom = r.Top + availH;
  return r;
}

void BlendBitmap(TBitmap* dst, const TRect& rect, TBitmap* src, TPoint origin, win::BYTE opacity) {
  VL_ASSERT_TEXT(src->PixelFormat() == vcl::pf32bit, "src->PixelFormat == pf32bit");
  // This comes before the empty check, so even a blend of no pixels leaves the destination
  // pf24bit.
  if (dst->PixelFormat() != vcl::pf24bit) dst->SetPixelFormat(vcl::pf24bit);
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return;
  // Callers clip first; an area outside a bitmap is a programming error.
  VL_ASSERT(Inside(dst, rect.Left, rect.Top, w, h) && Inside(src, origin.X, origin.Y, w, h));
  // Built once for the whole area, since the opacity is the same for every row.
  const pixel::BlendFactors factors(opacity);
  for (int i = 0; i < h; ++i)
    pixel::BlendRow(Row(dst, rect.Top + i) + 3 * rect.Left, Row(src, origin.Y + i) + 4 * origin.X, w, factors);
}

void BlendBitmapClipped(TBitmap* dst, const TRect& rect, TBitmap* src, TPoint origin, win::BYTE opacity) {
  TPoint o = origin;
  TRect r = ClipBlendArea(dst, rect, src, o);
  BlendBitmap(dst, r, src, o, opacity);
}

win::BOOL AlphaBlendBitmap(TBitmap* dst, const TRect& rect, TBitmap* src, TPoint origin, win::BYTE opacity) {
  win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, opacity,
                           src->PixelFormat() == vcl::pf32bit ? win::BYTE(win::AC_SRC_ALPHA) : win::BYTE(0)};
  // Both sides get the same size, so nothing is stretched.
  return win::AlphaBlend(dst->Canvas()->Handle(), rect.Left, rect.Top, rect.Width(), rect.Height(),
                         src->Canvas()->Handle(), origin.X, origin.Y, rect.Width(), rect.Height(), blend);
}

win::BOOL AlphaBlendBitmapClipped(TBitmap* dst, const TRect& rect, TBitmap* layer, TPoint origin, win::BYTE opacity) {
  VL_ASSERT_TEXT(layer->PixelFormat() == vcl::pf32bit, "layer->PixelFormat == pf32bit");
  TPoint o = origin;
  TRect r = ClipBlendArea(dst, rect, layer, o);
  return AlphaBlendBitmap(dst, r, layer, o, opacity);
}

void BlendOntoCanvas(TCanvas* canvas, const TRect& rect, TBitmap* src, TPoint origin, win::BYTE opacity) {
  TBitmap temp;
  temp.SetPixelFormat(vcl::pf24bit);
  CopyCanvasToBitmap(canvas, &temp, rect);
  BlendBitmapClipped(&temp, TRect(0, 0, rect.Width(), rect.Height()), src, origin, opacity);
  // The whole rectangle goes back, including parts the source did not cover, which still hold the
  // canvas's own pixels.
  CopyBitmapToCanvas(canvas, rect, &temp, TPoint(0, 0));
}

void AlphaBlendOntoCanvas(TCanvas* canvas, const TRect& rect, TBitmap* src, TPoint origin, win::BYTE opacity) {
  TBitmap temp;
  temp.SetPixelFormat(vcl::pf32bit);
  CopyCanvasToBitmap(canvas, &temp, rect);
  AlphaBlendBitmapClipped(&temp, TRect(0, 0, rect.Width(), rect.Height()), src, origin, opacity);
  CopyBitmapToCanvas(canvas, rect, &temp, TPoint(0, 0));
}

void LoadImageFile(std::u16string_view path, TBitmap* bitmap) {
  // The handle goes in first, because the format and size calls below act on the picture it
  // brings. A failed decode gives handle 0, which the size check then catches.
  bitmap->SetHandle(DecodeImageFile(path));
  bitmap->SetPixelFormat(vcl::pf32bit);
  bitmap->SetAlphaFormat(vcl::afPremultiplied);
  if (bitmap->Width() > 0 && bitmap->Height() > 0) return;
  std::u16string text = u"Can not load image " + std::u16string(path);
  win::MessageBoxW(0, text.c_str(), u"LoadImage", win::MB_OK);
}

}  // namespace gs
