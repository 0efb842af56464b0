// Pixolo.dll on libpng.
//
// libpng reports errors by longjmp to the setjmp point of the call that
// created the png struct. Every function here that can be jumped out of holds
// only trivially destructible locals, and each setjmp frame keeps what it must
// release in volatile variables, so a damaged file unwinds without leaks or
// undefined behaviour. C++ exceptions never travel through libpng: a caller's
// stream callback that throws is caught here and reported to libpng as a read
// error.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vorlane/pixolo.h"

// Gives an entry point an unmangled C name and keeps it exported even when the library is built
// with hidden symbols.
#define PIXOLO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The largest ancillary chunk worth holding in memory (profiles, text).
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

// Lives on ReadPngEx's stack while libpng holds its address as the io pointer, so it has to
// outlast every libpng call that may read.
struct ReadContext {
  PngReadProc read;
  void* context;
};

struct WriteContext {
  PngWriteProc write;
  void* context;
};

// Ancillary chunks that carry nothing the expansion needs. They are skipped
// unread, so a chunk that claims gigabytes costs no memory; tRNS is kept
// because it becomes the alpha samples.
constexpr png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0"
    "sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
// Has to match the list: each name takes five bytes, four letters and a NUL, and the literal's own
// terminator closes the last one.
constexpr int kIgnoredChunkCount = 18;

// libpng requires that an error handler never returns; the jump ends in the setjmp frame of
// ReadPngEx or WritePngEx.
void SilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void SilentWarning(png_structp, png_const_charp) {}

// Loops because the callback may deliver fewer bytes than asked for, while libpng expects the full
// length. End of data, a negative result and a count above the request all fail the read.
void ReadFromCaller(png_structp png, png_bytep out, size_t length) {
  auto* ctx = static_cast<ReadContext*>(png_get_io_ptr(png));
  while (length > 0) {
    // Caps one request at 0x40000000 bytes so that it fits the signed 32-bit count; a longer one
    // takes several passes.
    const std::int32_t want = length > 0x40000000u ? 0x40000000 : std::int32_t(length);
    std::int32_t got = -1;
    try {
      got = ctx->read(ctx->context, out, want);
    } catch (...) {
      got = -1;
    }
    // Raised after the catch block has ended, so the jump does not leave a handler with its
    // exception still alive.
    if (got <= 0 || got > want) png_error(png, "read failed");
    out += got;
    length -= std::size_t(got);
  }
}

void WriteToCaller(png_structp png, png_bytep data, size_t length) {
  auto* ctx = static_cast<WriteContext*>(png_get_io_ptr(png));
  while (length > 0) {
    const std::int32_t want = length > 0x40000000u ? 0x40000000 : std::int32_t(length);
    std::int32_t put = -1;
    try {
      put = ctx->write(ctx->context, data, want);
    } catch (...) {
      put = -1;
    }
    // Unlike a read, a short write is not continued: anything but the full count fails.
    if (put != want) png_error(png, "write failed");
    data += put;
    length -= std::size_t(put);
  }
}

// Passed because a null flush function would make libpng fall back to its default, which treats
// the io pointer as a FILE.
void FlushNothing(png_structp) {}

bool SizeAllowed(std::uint32_t width, std::uint32_t height) {
  return width > 0 && height > 0 && width <= PIXOLO_MAX_DIMENSION && height <= PIXOLO_MAX_DIMENSION &&
         std::uint64_t(width) * height <= PIXOLO_MAX_PIXELS;
}

// One block: the row pointers, then the rows. Null when the size is refused
// or memory runs out.
std::uint8_t* AllocateRows(std::uint32_t width, std::uint32_t height, std::uint32_t channels, std::uint32_t* rowBytes) {
  if (!SizeAllowed(width, height)) return nullptr;
  const std::size_t stride = std::size_t(width) * channels;
  // Rows are packed without padding. For 3 by 2 RGB with 8-byte pointers the stride is 9 and the
  // table 16, so the rows start at offsets 16 and 25 of a 34-byte block.
  const std::size_t table = std::size_t(height) * sizeof(std::uint8_t*);
  auto* block = static_cast<std::uint8_t*>(std::calloc(1, table + stride * height));
  if (!block) return nullptr;
  auto** rows = reinterpret_cast<std::uint8_t**>(block);
  for (std::uint32_t r = 0; r < height; ++r) rows[r] = block + table + stride * r;
  *rowBytes = std::uint32_t(stride);
  return block;
}

void Fill(PngData* data, std::uint32_t width, std::uint32_t height, std::uint32_t channels, std::uint32_t rowBytes,
          std::uint8_t* block) {
  data->width = width;
  data->height = height;
  data->bitDepth = 8;
  data->colorType = channels == 4 ? PIXOLO_COLOR_RGBA : PIXOLO_COLOR_RGB;
  data->rowBytes = rowBytes;
  // The pointer table opens the block, so this one pointer both indexes the rows and is what
  // FreePngData releases.
  data->rows = reinterpret_cast<std::uint8_t**>(block);
}

}  // namespace

// Returns 1 with data filled, or 0 with a non-null data zeroed. The structure is overwritten
// without freeing rows it already holds, so the caller frees those first.
PIXOLO_EXPORT std::int32_t ReadPngEx(PngData* data, PngReadProc read, void* context) {
  if (!data) return 0;
  std::memset(data, 0, sizeof *data);
  if (!read) return 0;

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 0;
  }
  ReadContext ctx{read, context};
  std::uint8_t* volatile block = nullptr;
  // Separates a failure after the last row, which keeps the picture, from one before it, which
  // discards everything.
  volatile bool complete = false;
  volatile std::uint32_t width = 0, height = 0, channels = 0, rowBytes = 0;

  if (setjmp(png_jmpbuf(png))) {
    // A damaged trailer after a complete image still gives the picture.
    if (complete) {
      Fill(data, width, height, channels, rowBytes, block);
      png_destroy_read_struct(&png, &info, nullptr);
      return 1;
    }
    // The block is still null when the failure came before the allocation, and free accepts that.
    std::free(block);
    png_destroy_read_struct(&png, &info, nullptr);
    std::memset(data, 0, sizeof *data);
    return 0;
  }

  png_set_user_limits(png, PIXOLO_MAX_DIMENSION, PIXOLO_MAX_DIMENSION);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  // With an empty list this sets the default for chunks libpng does not know; those it does know
  // must be named, as the next call does.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, kIgnoredChunkCount);
  png_set_read_fn(png, &ctx, ReadFromCaller);
  png_read_info(png, info);

  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  // The user limits bound each side only; this adds the cap on total pixels.
  if (!SizeAllowed(w, h)) png_error(png, "image too large");

  // These steps bring every input to 8-bit RGB or RGBA: a palette image with tRNS ends with four
  // channels, a 1-bit grey one without it with three.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Requested before png_read_update_info settles the output format; png_read_image then runs all
  // passes over the same rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const png_byte outChannels = png_get_channels(png, info);
  if ((outChannels != 3 && outChannels != 4) || png_get_bit_depth(png, info) != 8) png_error(png, "unexpected format");
  std::uint32_t stride = 0;
  block = AllocateRows(w, h, outChannels, &stride);
  if (!block) png_error(png, "out of memory");
  // libpng writes its own row size through the pointers, so a larger one would run past the
  // allocated rows.
  if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row size");
  // Saved before the pixels are read, because the error path needs them to fill data after a
  // damaged trailer.
  width = w;
  height = h;
  channels = outChannels;
  rowBytes = stride;

  png_read_image(png, reinterpret_cast<png_bytepp>(block));
  complete = true;
  png_read_end(png, nullptr);

  Fill(data, width, height, channels, rowBytes, block);
  png_destroy_read_struct(&png, &info, nullptr);
  return 1;
}

PIXOLO_EXPORT std::int32_t FreePngData(PngData* data) {
  if (!data || !data->rows) return 0;
  std::free(data->rows);
  // Clears the row pointer too, so a second call on the same structure returns 0 instead of
  // freeing twice.
  std::memset(data, 0, sizeof *data);
  return 1;
}

// On success the samples are all zero, which is transparent black for RGBA; on failure data is
// left zeroed.
PIXOLO_EXPORT std::int32_t AllocatePngData(PngData* data, std::uint32_t width, std::uint32_t height,
                                           std::uint32_t colorType) {
  if (!data) return 0;
  std::memset(data, 0, sizeof *data);
  if (colorType != PIXOLO_COLOR_RGB && colorType != PIXOLO_COLOR_RGBA) return 0;
  const std::uint32_t channels = colorType == PIXOLO_COLOR_RGBA ? 4 : 3;
  std::uint32_t stride = 0;
  std::uint8_t* block = AllocateRows(width, height, channels, &stride);
  if (!block) return 0;
  Fill(data, width, height, channels, stride, block);
  return 1;
}

// Neither rowBytes nor bitDepth is consulted: each row must hold width times 3 or 4 bytes of 8-bit
// samples. After a failure, bytes already handed to the callback stay written.
PIXOLO_EXPORT std::int32_t WritePngEx(const PngData* data, PngWriteProc write, void* context, std::uint32_t flags) {
  if (!data || !write || !data->rows || !SizeAllowed(data->width, data->height)) return 0;
  if (data->colorType != PIXOLO_COLOR_RGB && data->colorType != PIXOLO_COLOR_RGBA) return 0;
  for (std::uint32_t r = 0; r < data->height; ++r)
    if (!data->rows[r]) return 0;

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  WriteContext ctx{write, context};
  // No local changes after this point, so png and info keep their values across the jump without
  // being volatile.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &ctx, WriteToCaller, FlushNothing);
  png_set_IHDR(png, info, data->width, data->height, 8,
               data->colorType == PIXOLO_COLOR_RGBA ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The header still declares RGB; libpng swaps red and blue in its own copy of each row, leaving
  // the caller's rows unchanged.
  if (flags & PIXOLO_WRITE_BGR) png_set_bgr(png);
  png_write_image(png, reinterpret_cast<png_bytepp>(data->rows));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 1;
}
