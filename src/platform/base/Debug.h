#pragma once
// The debugger output channel. Like a debugger's output it is not shown by
// default: lines go to standard error only when the environment variable
// VORLANE_DEBUG is set (to anything but an empty value). A test can install a
// hook that receives every line instead.
#include <cstdint>
#include <functional>
#include <string_view>

namespace win {

void OutputDebugStringA(const char* text);

// Replaces the destination of debug output; an empty hook restores standard
// error. Returns the hook that was installed before.
using DebugOutputHook = std::function<void(std::string_view)>;
DebugOutputHook SetDebugOutputHook(DebugOutputHook hook);

// The window procedure call that is running innermost on the GUI thread, kept
// up to date by the window system so that a crash report can say which
// message was being handled. Plain data: it is read from a signal handler.
struct WindowCallNote {
  std::uint32_t window = 0;
  std::uint32_t message = 0;
  bool active = false;
};
WindowCallNote& CurrentWindowCall();

}  // namespace win
