#pragma once
// Operations on 32-bit bitmaps: copying areas between canvases and bitmaps,
// the exact straight-alpha blend onto 24-bit bitmaps, the platform's
// premultiplied blend, clipping of blend areas, premultiplication and loading
// image files as premultiplied 32-bit bitmaps. Free functions without state.
//
// 32-bit pixels are blue, green, red, alpha; 24-bit pixels blue, green, red;
// rows top to bottom. Rectangles exclude their right and bottom edges; a
// source origin names the source pixel that lands on the rectangle's top-left.
#include "platform/base/Types.h"
#include "platform/vcl/Graphics.h"

#include <string_view>

namespace gs {

// Colours of every pixel of a pf32bit bitmap become floor(c * a / 255); other
// formats are left alone.
void PremultiplyBitmap(vcl::TBitmap* bitmap);

// The bitmap becomes the size of `source` and holds that area of the canvas.
void CopyCanvasToBitmap(vcl::TCanvas* canvas, vcl::TBitmap* bitmap, const vcl::TRect& source);
// Copies the bitmap area at `origin`, of the size of `dest`, onto `dest`
// (SRCCOPY: between 32-bit bitmaps the alpha bytes travel too).
void CopyBitmapToCanvas(vcl::TCanvas* canvas, const vcl::TRect& dest, vcl::TBitmap* bitmap, vcl::TPoint origin);

// Clips `rect` to the destination and the source so that both areas lie in
// their bitmaps, adjusting `origin` with it. The result may be empty or
// negative, which the blends treat as nothing to do.
vcl::TRect ClipBlendArea(vcl::TBitmap* dst, const vcl::TRect& rect, vcl::TBitmap* src, vcl::TPoint& origin);

// Straight-alpha blend of a pf32bit source onto the destination, which is
// first made pf24bit: d = trunc(s * f + d * g), f = (opacity / 255) *
// (alpha / 255), g = 1 - f, in double precision. Both areas must lie inside
// their bitmaps.
void BlendBitmap(vcl::TBitmap* dst, const vcl::TRect& rect, vcl::TBitmap* src, vcl::TPoint origin, win::BYTE opacity);
void BlendBitmapClipped(vcl::TBitmap* dst, const vcl::TRect& rect, vcl::TBitmap* src, vcl::TPoint origin,
                        win::BYTE opacity);

// The platform's premultiplied AlphaBlend between the two bitmaps, per-pixel
// alpha when the source is pf32bit. Returns the platform call's result.
win::BOOL AlphaBlendBitmap(vcl::TBitmap* dst, const vcl::TRect& rect, vcl::TBitmap* src, vcl::TPoint origin,
                           win::BYTE opacity);
win::BOOL AlphaBlendBitmapClipped(vcl::TBitmap* dst, const vcl::TRect& rect, vcl::TBitmap* layer, vcl::TPoint origin,
                                  win::BYTE opacity);

// The two blends onto a canvas, through a copy of the canvas area (24-bit for
// the straight blend, 32-bit for the platform's).
void BlendOntoCanvas(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* src, vcl::TPoint origin,
                     win::BYTE opacity);
void AlphaBlendOntoCanvas(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* src, vcl::TPoint origin,
                          win::BYTE opacity);

// Decodes an image file (PNG) into the bitmap as premultiplied pf32bit with
// alpha format afPremultiplied. When nothing can be loaded the bitmap is left
// empty and a message box "Can not load image <path>" titled "LoadImage" says so.
void LoadImageFile(std::u16string_view path, vcl::TBitmap* bitmap);

}  // namespace gs
