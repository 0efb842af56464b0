/* Every C header of the SDK in one C99 translation unit, compiled with
 * -pedantic against the staged SDK only (and with -m32). */
#include "vorlane/headless.h"
#include "vorlane/remote.h"
#include "vorlane/windows.h"

/* The handles are integers and the records have their fixed sizes. */
_Static_assert(sizeof(HWND) == 4 && sizeof(HBITMAP) == 4 && sizeof(VLCONTROL) == 4, "32-bit handles");
_Static_assert(sizeof(WCHAR) == 2, "UTF-16 units");
_Static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(BLENDFUNCTION) == 4, "records");
_Static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW");

int vl_headers_c(void) { return (int)VORLANE_SDK_VERSION; }
