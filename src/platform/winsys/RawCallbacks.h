#pragma once
// Window procedures and timer callbacks written against the C interface, where
// a window handle is a raw 32-bit id. The window system keeps them as they are
// and calls each with the signature it was written for, so no function is ever
// called through a pointer of another type. Used by the C interface only.
//
// A procedure's address also travels as an integer (GWL_WNDPROC, the lParam of
// WM_TIMER) and comes back through CallWindowProc, SetWindowLongPtr or
// DispatchMessage: the window system remembers the kind of every address it
// was given, and an address it knows is called as that kind, whichever
// interface hands it back.
#include "platform/base/Types.h"

#include <string_view>

namespace win::detail {

using RawWndProc = LRESULT (*)(HANDLE32 hwnd, UINT msg, WPARAM wp, LPARAM lp);
using RawTimerProc = void (*)(HANDLE32 hwnd, UINT msg, std::uintptr_t id, DWORD time);

// RegisterClassW with a C window procedure.
BOOL RegisterRawClass(std::u16string_view className, RawWndProc proc, HBRUSH background);
// SetWindowLongPtr where a GWL_WNDPROC value not known to the window system is
// a C window procedure.
std::intptr_t SetRawWindowLongPtr(HWND hwnd, int index, std::intptr_t value);
// CallWindowProc with a C window procedure, or an address from GWL_WNDPROC.
LRESULT CallRawWindowProc(RawWndProc proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// SetTimer with a C callback.
std::uintptr_t SetRawTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs, RawTimerProc proc);

}  // namespace win::detail
