#include "gui/widgets/Common.h"

#include <memory>

#include "platform/base/Module.h"

namespace gs {

// ---- Folder functions ------------------------------------------------------

std::u16string ModulePathFrom(const std::function<std::uint32_t(char16_t*, std::uint32_t)>& query) {
  // Paths have no fixed limit here; the doubling stops at a size no real path
  // reaches so that a misbehaving source cannot grow the buffer forever.
  constexpr std::uint32_t kLimit = 1u << 20;
  std::uint32_t n = 128;
  for (;;) {
    auto buffer = std::make_unique<char16_t[]>(n);
    const std::uint32_t r = query(buffer.get(), n);
    if (r == n && n < kLimit) {
      n *= 2;
      continue;
    }
    if (r == 0 || r > n) return {};
    // The text up to the terminating NUL (a cut path at the limit has one at
    // its last unit).
    buffer[n - 1] = 0;
    return std::u16string(buffer.get());
  }
}

std::u16string ModulePath() {
  return ModulePathFrom([](char16_t* buffer, std::uint32_t size) {
    return win::GetModuleFileNameW(nullptr, buffer, size);
  });
}

std::u16string FolderOf(std::u16string_view path) {
  if (const auto slash = path.rfind(u'/'); slash != std::u16string_view::npos)
    return std::u16string(path.substr(0, slash + 1));
  if (const auto colon = path.find(u':'); colon != std::u16string_view::npos)
    return std::u16string(path.substr(0, colon + 1));
  return {};
}

std::u16string ProgramFolder() { return FolderOf(ModulePath()); }

std::u16string ImageFolder() { return ProgramFolder() + u"image/"; }

}  // namespace gs
