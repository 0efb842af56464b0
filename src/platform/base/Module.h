#pragma once
// Modules: the running program's own file and shared objects loaded at run
// time (dlopen and dlsym underneath).
#include "platform/base/Types.h"

#include <functional>
#include <string>
#include <string_view>

namespace win {

using FARPROC = void (*)();

// Writes the full path of `module` (null: the running program, read from
// /proc/self/exe) into `buffer` as zero-terminated UTF-16. When the path does
// not fit it is cut to `size` - 1 units and the result is `size`, so a caller
// sees a cut path as a result equal to its buffer size. Otherwise the result
// is the path's length. 0 when the path cannot be found.
DWORD GetModuleFileNameW(HMODULE module, char16_t* buffer, DWORD size);

// Tests that run a whole program from a folder of their own make the running
// program's path report a file in it (empty: the real path again).
void SetProgramPathForTesting(const std::u16string& path);

// ---- The program's file and folder -------------------------------------------
// Every file the programs read is found relative to the folder of the running
// program; this is the one place that asks the platform for it. Folders end
// with "/".

// The full path of the running program file, read through GetModuleFileNameW
// (ModulePathFrom). Empty when the platform cannot report it.
std::u16string ProgramFilePath();

// The grow-and-retry loop behind ProgramFilePath, for any source that behaves
// like GetModuleFileNameW: it writes at most `size` units and returns `size`
// when the path was cut. Starts with 128 units and doubles; a source that
// still claims a cut path at 2^20 units gives what fits there.
std::u16string ModulePathFrom(const std::function<DWORD(char16_t* buffer, DWORD size)>& query);

// The leading part of `path` up to and including its last "/"; without one,
// up to and including its first ":" (a drive prefix); otherwise empty.
std::u16string FolderOf(std::u16string_view path);

// FolderOf(ProgramFilePath()): the program folder, ending with "/" when not
// empty.
std::u16string ProgramFolder();

// Loads a shared object with every symbol bound at once (the platform's
// libraries resolve nothing lazily). Null when it cannot be loaded.
HMODULE LoadLibraryW(const char16_t* path);
HMODULE LoadLibraryA(const char* path);

// The address of an exported symbol, or null.
FARPROC GetProcAddress(HMODULE module, const char* name);

BOOL FreeLibrary(HMODULE module);

}  // namespace win
