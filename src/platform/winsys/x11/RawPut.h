#pragma once
// The plainest way to show pixels on X: one XPutImage of a whole 32-bit bitmap
// through the socket, then waiting for the server. Presentation is measured
// against it.
#include "platform/base/Types.h"

namespace win::x11 {

// Puts `pixels` at the top-left of the X window of top-level window `hwnd`
// (the X11 backend must be in use). False when there is nothing to put it on.
bool RawPutImage(HWND hwnd, HBITMAP pixels);

}  // namespace win::x11
