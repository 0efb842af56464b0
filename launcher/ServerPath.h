// Where the launcher finds the server program, and the length rule both paths
// obey.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lunvex {

// The server program's file name, exactly as the suite names it.
inline constexpr std::string_view kServerName = "Zivar! Uzedoz.exe";

// Both the launcher's own path and the server's path must fit a buffer of 260
// characters with its terminating zero, so neither may be longer than 259.
inline constexpr std::size_t kPathLimit = 259;

// Length of a UTF-8 path in UTF-16 code units: a character outside the Basic
// Multilingual Plane counts twice; a byte that is not part of valid UTF-8
// counts as one character.
std::size_t Utf16Length(std::string_view path);

// The server's path for a launcher at `module_path`: the launcher's folder
// (everything before the last '/') followed by "/Zivar! Uzedoz.exe".
// Nothing when `module_path` has no '/' or either path breaks the limit.
std::optional<std::string> ServerPathFor(std::string_view module_path);

}  // namespace lunvex
