#pragma once
// Modules: the running program's own file and shared objects loaded at run
// time (dlopen and dlsym underneath).
#include "platform/base/Types.h"

#include <string>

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

// Loads a shared object with every symbol bound at once (the platform's
// libraries resolve nothing lazily). Null when it cannot be loaded.
HMODULE LoadLibraryW(const char16_t* path);
HMODULE LoadLibraryA(const char* path);

// The address of an exported symbol, or null.
FARPROC GetProcAddress(HMODULE module, const char* name);

BOOL FreeLibrary(HMODULE module);

}  // namespace win
