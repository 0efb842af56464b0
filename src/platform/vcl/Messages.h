#pragma once
// The message record the component classes pass around, and the messages they
// send among themselves (the CM_ range, above everything the window system uses).
#include "platform/base/Types.h"
#include "platform/vcl/Events.h"

namespace vcl {

// One window message as a control's WndProc, Dispatch and DefaultHandler see it.
// A handler that answers the message sets Result.
struct TMessage {
  win::UINT Msg = 0;
  win::WPARAM WParam = 0;
  win::LPARAM LParam = 0;
  win::LRESULT Result = 0;
};

// A control's replaceable window procedure (TControl::WindowProc).
using TWndMethod = TEvent<TMessage&>;

enum : win::UINT {
  CM_BASE = 0xB000,
  CM_MOUSEENTER = CM_BASE + 1,  // lParam: the control the pointer entered
  CM_MOUSELEAVE = CM_BASE + 2,  // lParam: the control the pointer left
  CM_ENABLEDCHANGED = CM_BASE + 3,
  CM_VISIBLECHANGED = CM_BASE + 4,
  CM_TEXTCHANGED = CM_BASE + 5,
  CM_FONTCHANGED = CM_BASE + 6,
  CM_COLORCHANGED = CM_BASE + 7,
  CM_RELEASE = CM_BASE + 8,  // a form frees itself (posted by Release)
  CM_SHOWHINTCHANGED = CM_BASE + 9,
  CM_DEFERREDCLOSE = CM_BASE + 10,  // a close that arrived during a modal loop, posted when the loop ended
  CM_DIALOGKEY = CM_BASE + 11,      // wParam: a key the focused control left alone; result 1 when taken
  CM_FOCUSCHANGED = CM_BASE + 12,   // to the top-level control: lParam, inside it, took the focus
};

}  // namespace vcl
