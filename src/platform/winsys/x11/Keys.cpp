/*
 * Translates X key symbols to virtual-key codes: letters, digits, function keys and keypad digits
 * by their offset within a run of consecutive symbols, the other supported keys through a switch,
 * and 0 for the rest.
 */
#include "platform/winsys/x11/Keys.h"

#include <X11/keysym.h>

namespace win::x11 {

UINT VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return UINT('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return UINT('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return UINT('0' + (sym - XK_0));
  // XK_F5 lies four past XK_F1, so it gives 0x70 + 4 = 0x74.
  if (sym >= XK_F1 && sym <= XK_F24) return UINT(0x70 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return UINT(0x60 + (sym - XK_KP_0));
  switch (sym) {
    case XK_BackSpace: return 0x08;
    case XK_Tab:
    // Shift+Tab usually arrives as this symbol and still has to count as the Tab key.
    case XK_ISO_Left_Tab: return 0x09;
    case XK_Return:
    case XK_KP_Enter: return 0x0D;
    case XK_Shift_L:
    case XK_Shift_R: return 0x10;
    case XK_Control_L:
    case XK_Control_R: return 0x11;
    case XK_Alt_L:
    case XK_Alt_R: return 0x12;
    case XK_Pause: return 0x13;
    case XK_Caps_Lock: return 0x14;
    case XK_Escape: return 0x1B;
    case XK_space: return 0x20;
    case XK_Prior: return 0x21;
    case XK_Next: return 0x22;
    case XK_End: return 0x23;
    case XK_Home: return 0x24;
    case XK_Left: return 0x25;
    case XK_Up: return 0x26;
    case XK_Right: return 0x27;
    case XK_Down: return 0x28;
    case XK_Insert: return 0x2D;
    case XK_Delete: return 0x2E;
    case XK_Super_L: return 0x5B;
    case XK_Super_R: return 0x5C;
    case XK_Menu: return 0x5D;
    default: return 0;
  }
}

}  // namespace win::x11
