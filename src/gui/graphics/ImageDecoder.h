#pragma once
// Image files decoded into premultiplied 32-bit bitmaps (libpng for PNG).
#include "platform/base/Types.h"

#include <cstdio>
#include <string_view>

namespace gs {

// A new 32-bit bitmap (blue, green, red, alpha; colours premultiplied by alpha
// with floor(c * a / 255); opaque files give alpha 255) holding the image, or
// 0 when the file is missing, not an image or damaged. Samples are taken as
// stored: no gamma or colour-profile conversion. The caller owns the bitmap.
win::HBITMAP DecodeImageFile(std::u16string_view path);
// The same from an open stream, read from its start (the fuzz targets use a
// stream in memory). The caller closes the stream.
win::HBITMAP DecodeImageStream(std::FILE* file);

}  // namespace gs
