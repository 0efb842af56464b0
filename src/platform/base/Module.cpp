/*
 * Finds the files of the program and of loaded modules, and wraps the dynamic loader.
 * ProgramFolder cuts the path from ProgramFilePath, which has ModulePathFrom call
 * GetModuleFileNameW with growing buffers until the path fits. The test path is shared state
 * without a lock, and it replaces only the path of the null module.
 */
#include "platform/base/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/base/Strings.h"

namespace win {

namespace {

std::string ReadLink(const char* link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = readlink(link, target.data(), target.size());
    if (n < 0) return {};
    // readlink cuts silently and adds no terminator, so a count equal to the buffer size may mean
    // a cut target. Only a smaller count is accepted; otherwise the buffer doubles.
    if (std::size_t(n) < target.size()) {
      target.resize(std::size_t(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

std::string ModuleFile(HMODULE module) {
  if (module) {
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0]) return map->l_name;
    // The main program's link map has an empty name.
  }
  return ReadLink("/proc/self/exe");
}

}  // namespace

namespace {
std::u16string& ProgramPathForTesting() {
  static std::u16string path;
  return path;
}
}  // namespace

void SetProgramPathForTesting(const std::u16string& path) { ProgramPathForTesting() = path; }

DWORD GetModuleFileNameW(HMODULE module, char16_t* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  const std::u16string path =
      !module && !ProgramPathForTesting().empty() ? ProgramPathForTesting() : FromUtf8(ModuleFile(module));
  if (path.empty()) {
    buffer[0] = 0;
    return 0;
  }
  // The terminator needs a unit too: a path of 128 units in a buffer of 128 is cut to 127 and
  // reported as 128.
  if (path.size() >= size) {
    path.copy(buffer, size - 1);
    buffer[size - 1] = 0;
    return size;
  }
  path.copy(buffer, path.size());
  buffer[path.size()] = 0;
  return DWORD(path.size());
}

std::u16string ModulePathFrom(const std::function<DWORD(char16_t*, DWORD)>& query) {
  // Paths have no fixed limit here; the doubling stops at a size no real path
  // reaches so that a misbehaving source cannot grow the buffer forever.
  constexpr DWORD kLimit = 1u << 20;
  DWORD n = 128;
  for (;;) {
    auto buffer = std::make_unique<char16_t[]>(n);
    const DWORD r = query(buffer.get(), n);
    // A path of 200 units fills the first buffer of 128, is asked for again with 256 and then
    // returns 200, which ends the loop.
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

std::u16string ProgramFilePath() {
  return ModulePathFrom([](char16_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

std::u16string FolderOf(std::u16string_view path) {
  // "/opt/app/prog" gives "/opt/app/" and "C:prog" gives "C:"; a bare "prog" gives an empty
  // folder.
  if (const auto slash = path.rfind(u'/'); slash != std::u16string_view::npos)
    return std::u16string(path.substr(0, slash + 1));
  if (const auto colon = path.find(u':'); colon != std::u16string_view::npos)
    return std::u16string(path.substr(0, colon + 1));
  return {};
}

std::u16string ProgramFolder() { return FolderOf(ProgramFilePath()); }

HMODULE LoadLibraryA(const char* path) {
  if (!path || !*path) return nullptr;
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

HMODULE LoadLibraryW(const char16_t* path) {
  if (!path || !*path) return nullptr;
  // The temporary UTF-8 string lives until the full expression ends, so its pointer stays valid
  // during the call.
  return LoadLibraryA(ToUtf8(path).c_str());
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, name));
}

BOOL FreeLibrary(HMODULE module) { return module && dlclose(module) == 0 ? TRUE : FALSE; }

}  // namespace win
