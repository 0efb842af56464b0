#include "gui/graphics/PngReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Streams.h"

namespace gs {

namespace {

// The read callback handed to the library: the stream's own Read. Exceptions
// must not travel through the library, so a failing stream reads nothing.
std::int32_t ReadFromStream(void* context, void* buffer, std::int32_t count) {
  try {
    return std::int32_t(static_cast<vcl::TStream*>(context)->Read(buffer, count));
  } catch (...) {
    return -1;
  }
}

}  // namespace

PngManager::PngManager(std::u16string_view dllPath) {
  m_hinst = win::LoadLibraryA(win::ToUtf8(dllPath).c_str());
  m_readPngEx = reinterpret_cast<ReadPngExProc>(win::GetProcAddress(m_hinst, "ReadPngEx"));
  m_writePngEx = reinterpret_cast<WritePngExProc>(win::GetProcAddress(m_hinst, "WritePngEx"));
  m_freePngData = reinterpret_cast<FreePngDataProc>(win::GetProcAddress(m_hinst, "FreePngData"));
  m_allocatePngData = reinterpret_cast<AllocatePngDataProc>(win::GetProcAddress(m_hinst, "AllocatePngData"));
}

bool PngManager::ReadPng(vcl::TStream* stream, vcl::TBitmap* bitmap) {
  if (!m_readPngEx || !m_freePngData || !stream || !bitmap) return false;
  PngData data;
  if (!m_readPngEx(&data, ReadFromStream, stream)) return false;

  // The library's memory goes back to it however this ends.
  struct Release {
    FreePngDataProc free;
    PngData* data;
    ~Release() { free(data); }
  } release{m_freePngData, &data};

  const bool four = bitmap->PixelFormat() == vcl::pf32bit;
  if (!four) bitmap->SetPixelFormat(vcl::pf24bit);
  bitmap->SetWidth(int(data.width));
  bitmap->SetHeight(int(data.height));

  const bool alpha = data.colorType == PIXOLO_COLOR_RGBA;
  const int srcStep = alpha ? 4 : 3;
  const int dstStep = four ? 4 : 3;
  for (std::uint32_t r = 0; r < data.height; ++r) {
    const std::uint8_t* src = data.rows[r];
    auto* dst = static_cast<std::uint8_t*>(bitmap->ScanLine(int(r)));
    for (std::uint32_t x = 0; x < data.width; ++x, src += srcStep, dst += dstStep) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      if (!four) continue;
      if (alpha) {
        dst[3] = src[3];
        if (src[3] == 0) dst[0] = dst[1] = dst[2] = 0;
      } else {
        dst[3] = 255;
      }
    }
  }
  return true;
}

PngManager& GetPngManager() {
  static PngManager* manager = new PngManager(win::ProgramFolder() + u"Pixolo.dll");
  return *manager;
}

void LoadPngFile(std::u16string_view path, vcl::TBitmap* bitmap) {
  bitmap->SetPixelFormat(vcl::pf32bit);
  // Only a regular file is read: a FIFO would block until a writer came, a
  // device might never end. It is opened without waiting and checked first;
  // anything else cannot be opened, as the file stream would report it.
  const std::string narrow = win::ToUtf8(path);
  const int fd = ::open(narrow.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // The file stream's own error, with its reason.
    vcl::TFileStream stream(path, vcl::fmOpenRead | vcl::fmShareDenyNone);
    GetPngManager().ReadPng(&stream, bitmap);
    return;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw vcl::EFOpenError("Cannot open file \"" + narrow + "\". Not a regular file");
  ::fcntl(fd, F_SETFL, O_RDONLY);
  vcl::THandleStream stream(fd);
  GetPngManager().ReadPng(&stream, bitmap);
}

}  // namespace gs
