#pragma once
// Intensity planes to and from bitmaps: the grey of a bitmap area, and alpha
// written back from a plane.
#include <cstdint>

#include "gui/Painter/IntensityPlane.h"
#include "platform/vcl/Graphics.h"

// The first and one past the last non-zero byte of the `count` bytes from
// `row`: lo < hi when there is one, lo == hi when there is none.
void NonZeroSpan(const std::uint8_t* row, int count, int& lo, int& hi);

// A new plane of the rectangle's height x width holding each pixel's grey,
// trunc(0.299 R + 0.587 G + 0.114 B + 0.5). A bitmap neither pf24bit nor
// pf32bit is converted to pf24bit first.
IntensityPlane MakeGrayPlane(vcl::TBitmap* bitmap, const vcl::TRect& rect);
void MakeGrayPlane(vcl::TBitmap* bitmap, const vcl::TRect& rect, IntensityPlane* out);

// Sets the alpha bytes of the rectangle from the plane, values above 255
// clamped to 255 in the plane itself; colours are untouched. The bitmap must
// be pf32bit (assertion "bitmap->PixelFormat == pf32bit").
void SetAlphaFromPlane(vcl::TBitmap* bitmap, const vcl::TRect& rect, IntensityPlane plane);

// As SetAlphaFromPlane, and the colours (taken as straight) are premultiplied
// by the new alpha, rounded to nearest.
void SetPremultipliedAlphaFromPlane(vcl::TBitmap* bitmap, const vcl::TRect& rect, IntensityPlane plane);

// One row of what SetPremultipliedAlphaFromPlane makes of pixels that all
// hold the colour bytes `colour` (blue, green, red), without a bitmap: for
// each of the `count` values, 4 bytes into `out`, the colour premultiplied by
// the value (above 255 taken as 255) and alpha the value. The values are not
// changed. Four pixels at a time where the processor allows, with the same
// bytes as one at a time.
void PremultiplyColourRow(const std::int32_t* values, int count, const std::uint8_t colour[3], std::uint8_t* out);
