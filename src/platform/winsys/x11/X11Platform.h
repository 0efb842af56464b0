#pragma once
// The X11 platform: a screen backend on an X display, with the display's other
// clients as foreign windows and message boxes of its own.
#include "platform/winsys/Backend.h"

#include <optional>

namespace win::x11 {

// Opens `displayName` (nullptr: $DISPLAY); nothing when it does not open.
std::optional<Platform> OpenPlatform(const char* displayName = nullptr);

}  // namespace win::x11

namespace win {

// Makes the window system run on the X display in this program: called once at
// the start of a program that shows windows. Without it a program runs on the
// headless backend.
void RegisterX11Backend();

}  // namespace win
