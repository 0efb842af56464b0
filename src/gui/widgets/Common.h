#pragma once
// Shared helpers of the kit.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gs {

// ---- Folder functions ------------------------------------------------------
// Every file the panel reads is found relative to the folder of the running
// program. Paths are UTF-16; folders end with "/".

// Full path of the running program file; empty when the platform cannot
// report it.
std::u16string ModulePath();

// The leading part of `path` up to and including its last "/"; without one,
// up to and including its first ":" (a drive prefix); otherwise empty.
std::u16string FolderOf(std::u16string_view path);

// FolderOf(ModulePath()).
std::u16string ProgramFolder();

// ProgramFolder() followed by "image/".
std::u16string ImageFolder();

// The grow-and-retry loop behind ModulePath, for any source that behaves like
// the platform's module-path query: it writes at most `size` units and
// returns `size` when the path was cut. Starts with 128 units and doubles.
std::u16string ModulePathFrom(const std::function<std::uint32_t(char16_t* buffer, std::uint32_t size)>& query);

}  // namespace gs
