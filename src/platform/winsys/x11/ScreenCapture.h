#pragma once
// Reading back what an X display shows, for end-to-end tests and screenshots.
#include "platform/gdi/Gdi.h"

namespace win::x11 {

// The whole screen of `displayName` (nullptr: $DISPLAY) as a new 32-bit opaque
// bitmap the caller deletes; 0 when the display does not open.
HBITMAP CaptureScreen(const char* displayName = nullptr);

}  // namespace win::x11
