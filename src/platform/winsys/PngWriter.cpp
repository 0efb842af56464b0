// Snapshots as PNG files, through libpng.
#include "platform/winsys/Headless.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace win::headless {

// Checks for a 32-bit bitmap of positive size before opening the path, so a refused bitmap leaves
// an existing file untouched. Rows then go through one reused buffer.
bool WriteBitmapPng(HBITMAP bitmap, const std::string& path) {
  BITMAP bm{};
  if (!GetObject(bitmap, sizeof bm, &bm) || bm.bmBitsPixel != 32 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // Built before setjmp, so a longjmp out of libpng skips no destructor.
  std::vector<png_byte> row(std::size_t(bm.bmWidth) * 4);
  // A libpng error jumps back here with a nonzero value; ok is then still false and the cleanup
  // below runs.
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(bm.bmWidth), png_uint_32(bm.bmHeight), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bm.bmHeight; ++y) {
      const BYTE* src = BitmapRow(bitmap, y);
      for (int x = 0; x < bm.bmWidth; ++x) {
        // Swaps blue and red: bytes 10 20 30 FF become 30 20 10 FF.
        row[std::size_t(x) * 4 + 0] = src[x * 4 + 2];
        row[std::size_t(x) * 4 + 1] = src[x * 4 + 1];
        row[std::size_t(x) * 4 + 2] = src[x * 4 + 0];
        row[std::size_t(x) * 4 + 3] = src[x * 4 + 3];
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose comes first so the file is closed even when ok is false; its flush can fail too.
  return std::fclose(f) == 0 && ok;
}

}  // namespace win::headless
