/* The whole C interface of the plug-in SDK: types and text conversion,
 * windows and messages, drawing and text, the widget kit, and the plug-in
 * protocol. Plain C99; see each header for its rules. */
#ifndef VORLANE_WINDOWS_H
#define VORLANE_WINDOWS_H

#include "vorlane/wintypes.h"
#include "vorlane/winuser.h"
#include "vorlane/wingdi.h"
#include "vorlane/kit.h"
#include "vorlane/plugin.h"

#endif
