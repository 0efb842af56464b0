#pragma once
// Writes a 32-bit bitmap to a PNG file with libpng, so that test renderings can
// be looked at. Premultiplied pixels are written as they are, over the colour
// they were drawn on; `scale` enlarges every pixel to a square, for looking.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/vcl/Graphics.h"

inline bool WritePng(vcl::TBitmap* bitmap, const std::string& path, int scale = 1) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  const int w = bitmap->Width(), h = bitmap->Height();
  png_set_IHDR(png, info, png_uint_32(w * scale), png_uint_32(h * scale), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int bytes = bitmap->PixelFormat() == vcl::pf24bit ? 3 : 4;
  std::vector<png_byte> row(std::size_t(w) * std::size_t(scale) * 4);
  for (int y = 0; y < h * scale; ++y) {
    const auto* src = static_cast<const unsigned char*>(bitmap->ScanLine(y / scale));
    for (int x = 0; x < w * scale; ++x) {
      const unsigned char* p = src + bytes * (x / scale);
      row[4 * x + 0] = p[2];
      row[4 * x + 1] = p[1];
      row[4 * x + 2] = p[0];
      row[4 * x + 3] = bytes == 4 ? p[3] : 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}
