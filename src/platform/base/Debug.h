#pragma once
// The debugger output channel. Lines go to standard error; a test can install
// a hook that receives them instead.
#include <functional>
#include <string_view>

namespace win {

void OutputDebugStringA(const char* text);

// Replaces the destination of debug output; an empty hook restores standard
// error. Returns the hook that was installed before.
using DebugOutputHook = std::function<void(std::string_view)>;
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);

}  // namespace win
