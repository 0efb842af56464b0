#pragma once
// PNG files through Pixolo.dll, which ships in the program folder and is
// bound by name on first use. Pictures come out straight (not premultiplied),
// with fully transparent pixels black.
#include <string>
#include <string_view>

#include "platform/base/Types.h"
#include "vorlane/pixolo.h"

namespace vcl {
class TBitmap;
class TStream;
}  // namespace vcl

namespace gs {

// The binding of Pixolo.dll: one per process, created on first use and never
// destroyed, so the library stays loaded until the process ends.
class PngManager {
 public:
  // Binds the library at `dllPath` (UTF-16, loaded through its UTF-8 form).
  // When it cannot be loaded, or lacks an entry point, the missing pointers
  // stay null and reading fails.
  explicit PngManager(std::u16string_view dllPath);
  PngManager(const PngManager&) = delete;
  PngManager& operator=(const PngManager&) = delete;

  // Reads one PNG from the stream into the bitmap. A bitmap that is pf32bit
  // gets 32-bit pixels with the image's alpha (255 without one); any other
  // becomes pf24bit. False when there is no reader or the stream holds no
  // readable PNG; the bitmap is then left as it was.
  bool ReadPng(vcl::TStream* stream, vcl::TBitmap* bitmap);

  win::HMODULE Module() const { return m_hinst; }

 private:
  win::HMODULE m_hinst = nullptr;
  ReadPngExProc m_readPngEx = nullptr;
  WritePngExProc m_writePngEx = nullptr;
  FreePngDataProc m_freePngData = nullptr;
  AllocatePngDataProc m_allocatePngData = nullptr;
};

// The process-wide binding of "<program folder>Pixolo.dll".
PngManager& GetPngManager();

// Makes the bitmap pf32bit and reads the file into it. A file that cannot be
// opened raises the stream's EFOpenError; a file that is not a readable PNG
// leaves the bitmap as it was.
void LoadPngFile(std::u16string_view path, vcl::TBitmap* bitmap);

}  // namespace gs
