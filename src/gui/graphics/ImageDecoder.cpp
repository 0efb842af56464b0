// PNG decoding with libpng's progressive reader on a file: every colour type
// and bit depth is expanded to 8-bit blue, green, red, alpha rows written
// straight into the bitmap, then premultiplied.
//
// libpng reports errors by longjmp, so the reading function keeps only plain
// values on its stack (no destructors are skipped).
#include "gui/graphics/ImageDecoder.h"

#include "gui/graphics/PixelRows.h"
#include "platform/base/Strings.h"
#include "platform/gdi/Gdi.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vorlane/pixolo.h"

namespace gs {

namespace {

// Images wider or taller than this, or with more pixels, are refused before
// any pixel memory is taken: the same bounds as the PNG library's reader.
constexpr png_uint_32 kMaxSide = PIXOLO_MAX_DIMENSION;
constexpr std::uint64_t kMaxPixels = PIXOLO_MAX_PIXELS;
// Chunks other than the image data are never worth more memory than this.
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;

// Ancillary chunks that do not change the pixels as we take them (samples as
// stored: no gamma, profile or background). They are skipped unread, so a
// damaged or oversized one costs nothing.
const png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";

void OnPngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Reads one PNG from `file` into a new bitmap; 0 on any failure.
win::HBITMAP ReadPng(std::FILE* file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 0;
  }
  // What the error path reads after the jump lives in volatile variables: the
  // bitmap as its raw id.
  win::HANDLE32 volatile bitmapId = 0;
  png_bytepp volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    if (bitmapId) win::DeleteObject(win::HBITMAP(bitmapId));
    return 0;
  }
  png_init_io(png, file);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, int(sizeof kIgnoredChunks / 5));
  png_read_info(png, info);

  if (std::uint64_t(png_get_image_width(png, info)) * png_get_image_height(png, info) > kMaxPixels)
    png_error(png, "image too large");
  const png_byte colorType = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // opaque images get alpha 255
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != std::size_t(width) * 4) png_error(png, "unexpected row size");
  const win::HBITMAP bitmap = win::CreateDIBitmap32(int(width), int(height), 32);
  bitmapId = bitmap.Id();
  if (!bitmap) png_error(png, "image too large");
  rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * height));
  if (!rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = win::BitmapRow(bitmap, int(y));
  png_read_image(png, rows);
  // Chunks after the image data are not needed; a file cut after its last
  // image row still gives the whole picture.
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(rows);
  for (png_uint_32 y = 0; y < height; ++y) pixel::PremultiplyRow(win::BitmapRow(bitmap, int(y)), int(width));
  return bitmap;
}

}  // namespace

win::HBITMAP DecodeImageFile(std::u16string_view path) {
  std::string narrow = win::ToUtf8(path);
  // Only regular files: a FIFO would block until a writer came, a device
  // might never end. Opened without waiting, checked, then read normally.
  const int fd = ::open(narrow.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, O_RDONLY) != 0) {
    ::close(fd);
    return 0;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    return 0;
  }
  const win::HBITMAP bitmap = DecodeImageStream(file);
  std::fclose(file);
  return bitmap;
}

win::HBITMAP DecodeImageStream(std::FILE* file) {
  png_byte signature[8];
  if (!file || std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return 0;
  std::rewind(file);
  return ReadPng(file);
}

}  // namespace gs
