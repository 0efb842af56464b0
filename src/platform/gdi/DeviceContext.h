#pragma once
// Device-context steps built from the basic operations of Gdi.h, for the
// platform and the kit (not part of the plug-in SDK).
#include "platform/gdi/Gdi.h"

namespace win::gdi {

// How a part is drawn inside the drawing of its whole: moves the viewport
// origin by (left, top) and narrows the clip to the width x height rectangle
// at the new origin, within the clip already in force. A DcStateGuard taken
// before undoes it.
void EnterChildArea(HDC dc, int left, int top, int width, int height);

}  // namespace win::gdi
