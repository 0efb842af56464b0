// The two PNG readers on the same bytes: Pixolo.dll's reader (straight RGBA
// rows) and the image loader (premultiplied BGRA bitmap). They must agree:
// both refuse, or both give the same size and the same pixels once the
// straight ones are premultiplied as the loader does, floor(c * a / 255).
#include "FuzzInput.h"
#include "gui/graphics/ImageDecoder.h"
#include "platform/gdi/Gdi.h"
#include "vorlane/pixolo.h"

extern "C" std::int32_t ReadPngEx(PngData* data, PngReadProc read, void* context);
extern "C" std::int32_t FreePngData(PngData* data);

namespace {

struct Memory {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

std::int32_t ReadMemory(void* context, void* buffer, std::int32_t count) {
  auto* m = static_cast<Memory*>(context);
  const std::size_t n = std::min(std::size_t(count), m->size - m->at);
  if (n) std::memcpy(buffer, m->data + m->at, n);
  m->at += n;
  return std::int32_t(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Memory memory{data, size, 0};
  PngData straight;
  const bool pixolo = ReadPngEx(&straight, ReadMemory, &memory) != 0;

  std::FILE* file = size ? ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : nullptr;
  const win::HBITMAP bitmap = file ? gs::DecodeImageStream(file) : 0;
  if (file) std::fclose(file);

  FUZZ_CHECK(pixolo == (bitmap != 0));
  if (pixolo) {
    win::BITMAP info{};
    FUZZ_CHECK(win::GetObject(bitmap, sizeof info, &info));
    FUZZ_CHECK(std::uint32_t(info.bmWidth) == straight.width && std::uint32_t(info.bmHeight) == straight.height);
    const bool alpha = straight.colorType == PIXOLO_COLOR_RGBA;
    for (std::uint32_t y = 0; y < straight.height; ++y) {
      const std::uint8_t* s = straight.rows[y];
      const std::uint8_t* d = win::BitmapRow(bitmap, int(y));
      for (std::uint32_t x = 0; x < straight.width; ++x, s += alpha ? 4 : 3, d += 4) {
        const unsigned a = alpha ? s[3] : 255;
        FUZZ_CHECK(d[3] == a);
        FUZZ_CHECK(d[0] == s[2] * a / 255 && d[1] == s[1] * a / 255 && d[2] == s[0] * a / 255);
      }
    }
    FreePngData(&straight);
  }
  if (bitmap) win::DeleteObject(bitmap);
  return 0;
}
