#pragma once
// X key symbols to the platform's virtual-key codes.
#include "platform/base/Types.h"

#include <X11/X.h>

namespace win::x11 {

// The virtual-key code of an unshifted key symbol; 0 for keys without one.
UINT VirtualKeyOf(KeySym sym);

}  // namespace win::x11
