#pragma once
// The window system: windows with 32-bit handles, messages and their loop,
// input routing, capture, hover tracking, timers, layering and regions.
//
// One window system per process, driven from the GUI thread. A Backend (headless
// or X11, see Backend.h) supplies the screen, the clock, input and presentation;
// everything here is backend-independent: child windows are composed client-side
// into their top-level window's surface.
#include "platform/base/Types.h"
#include "platform/gdi/Gdi.h"
#include "vorlane/msg.h"

#include <string>
#include <string_view>

namespace win {

using MSG = ::VlMsg;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// ---- styles ----------------------------------------------------------------

enum : DWORD {
  WS_OVERLAPPED = 0x00000000,
  WS_POPUP = 0x80000000,
  WS_CHILD = 0x40000000,
  WS_MINIMIZE = 0x20000000,
  WS_VISIBLE = 0x10000000,
  WS_DISABLED = 0x08000000,
  WS_CLIPSIBLINGS = 0x04000000,
  WS_CLIPCHILDREN = 0x02000000,
  WS_CAPTION = 0x00C00000,
  WS_BORDER = 0x00800000,
  WS_SYSMENU = 0x00080000,
  WS_THICKFRAME = 0x00040000,
  WS_MINIMIZEBOX = 0x00020000,
  WS_MAXIMIZEBOX = 0x00010000,
  WS_TABSTOP = 0x00010000,
};
enum : DWORD {
  WS_EX_TOPMOST = 0x00000008,
  WS_EX_TRANSPARENT = 0x00000020,
  WS_EX_TOOLWINDOW = 0x00000080,
  WS_EX_APPWINDOW = 0x00040000,
  WS_EX_LAYERED = 0x00080000,
};
enum : int {
  GWL_WNDPROC = -4,
  GWL_HWNDPARENT = -8,
  GWL_ID = -12,
  GWL_STYLE = -16,
  GWL_EXSTYLE = -20,
  GWL_USERDATA = -21
};
// Position given to CreateWindowExW for "anywhere": the window system uses 0.
constexpr int CW_USEDEFAULT = int(0x80000000u);

// ---- messages --------------------------------------------------------------

enum : UINT {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,
  WM_SHOWWINDOW = 0x0018,
  WM_SETTINGCHANGE = 0x001A,
  WM_STYLECHANGING = 0x007C,
  WM_STYLECHANGED = 0x007D,
  WM_WINDOWPOSCHANGING = 0x0046,
  WM_WINDOWPOSCHANGED = 0x0047,
  WM_NCCREATE = 0x0081,
  WM_NCDESTROY = 0x0082,
  WM_NCHITTEST = 0x0084,
  WM_NCMOUSEMOVE = 0x00A0,
  WM_NCLBUTTONDOWN = 0x00A1,
  WM_NCLBUTTONUP = 0x00A2,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_CAPTURECHANGED = 0x0215,
  WM_ENTERSIZEMOVE = 0x0231,
  WM_EXITSIZEMOVE = 0x0232,
  WM_MOUSEHOVER = 0x02A1,
  WM_MOUSELEAVE = 0x02A3,
  WM_DISPLAYCHANGE = 0x007E,
  WM_USER = 0x0400,
};
enum : WPARAM { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010 };
enum : LRESULT { HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2 };
enum : WPARAM { SC_MINIMIZE = 0xF020, SC_RESTORE = 0xF120, SC_CLOSE = 0xF060 };
enum : UINT {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12
};
// WM_ACTIVATE's low word of wParam; WM_SIZE's wParam.
enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
enum : WPARAM { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1 };

// The record WM_WINDOWPOSCHANGING/CHANGED carry (lParam points to it); a
// handler of WM_WINDOWPOSCHANGING may change x, y, cx, cy or flags.
struct WINDOWPOS {
  HWND hwnd = 0;
  HWND hwndInsertAfter = 0;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
};

// ---- window classes and windows -----------------------------------------

struct WNDCLASSW {
  WNDPROC lpfnWndProc = nullptr;
  std::u16string className;
  HBRUSH hbrBackground = 0;  // what DefWindowProc's WM_ERASEBKGND fills with; 0: nothing
};
// FALSE when the name is empty, already registered, or the procedure missing.
BOOL RegisterClassW(const WNDCLASSW& cls);
BOOL UnregisterClassW(std::u16string_view className);

// WM_NCCREATE and WM_CREATE carry a pointer to this record in lParam.
struct CREATESTRUCTW {
  void* lpCreateParams = nullptr;
  HWND hwndParent = 0;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  DWORD style = 0;
  const char16_t* lpszName = nullptr;
  const char16_t* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};
// WM_STYLECHANGING/WM_STYLECHANGED: wParam is GWL_STYLE or GWL_EXSTYLE, lParam
// points to this record (a WM_STYLECHANGING handler may change styleNew).
struct STYLESTRUCT {
  DWORD styleOld = 0;
  DWORD styleNew = 0;
};

// `parent` is the parent for WS_CHILD windows and the owner otherwise. A window is
// a child exactly when WS_CHILD is set and WS_POPUP is not: WS_POPUP | WS_CHILD
// makes an owned top-level window. There is no non-client frame: the client
// area of every window is its whole rectangle.
HWND CreateWindowExW(DWORD exStyle, std::u16string_view className, std::u16string_view caption, DWORD style, int x,
                     int y, int width, int height, HWND parent, void* createParam = nullptr);
// Destroys the window, its children and the windows it owns (owned ones first),
// sending WM_DESTROY and WM_NCDESTROY to each.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);  // returns the previous value
// Window procedures and user data are pointers: the pointer-sized forms.
std::intptr_t GetWindowLongPtr(HWND hwnd, int index);
std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value);
// `proc` may also be an address read from GWL_WNDPROC: one set through the C
// interface is called as the C procedure it is.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

std::u16string GetClassName(HWND hwnd);
std::u16string GetWindowTextW(HWND hwnd);
BOOL SetWindowTextW(HWND hwnd, std::u16string_view text);

// The parent of a child window; the owner of a WS_POPUP window; 0 otherwise.
HWND GetParent(HWND hwnd);
// Makes `hwnd` a child of `parent` (0: a top-level window); returns the old parent.
HWND SetParent(HWND hwnd, HWND parent);
BOOL IsChild(HWND parent, HWND hwnd);  // `hwnd` is a descendant of `parent`
enum : UINT { GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3 };
HWND GetAncestor(HWND hwnd, UINT flags);
// Siblings in z-order (first is the top), the owner, the topmost child.
enum : UINT { GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5 };
HWND GetWindow(HWND hwnd, UINT cmd);
// Top-level windows (or a window's descendants) in z-order from the top; the
// callback returns FALSE to stop. Windows destroyed during the walk are skipped.
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
// Top-level window whose class and caption match (empty view: any); 0 if none.
// On X11 this also finds windows of other processes.
HWND FindWindowW(const char16_t* className, const char16_t* caption);

// ---- geometry and z-order --------------------------------------------------

// Screen coordinates for top-level windows; for children the rectangle is
// relative to the parent's client area internally, GetWindowRect reports screen.
BOOL GetWindowRect(HWND hwnd, RECT* out);
BOOL GetClientRect(HWND hwnd, RECT* out);
BOOL ClientToScreen(HWND hwnd, POINT* p);
BOOL ScreenToClient(HWND hwnd, POINT* p);
BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint);

constexpr HWND HWND_TOP{};
constexpr HWND HWND_BOTTOM(1);
constexpr HWND HWND_TOPMOST(-1);
constexpr HWND HWND_NOTOPMOST(-2);
enum : UINT {
  SWP_NOSIZE = 0x0001,
  SWP_NOMOVE = 0x0002,
  SWP_NOZORDER = 0x0004,
  SWP_NOREDRAW = 0x0008,
  SWP_NOACTIVATE = 0x0010,
  SWP_FRAMECHANGED = 0x0020,
  SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080,
  SWP_NOOWNERZORDER = 0x0200,
  // Set by the window system in the WINDOWPOS of WM_WINDOWPOSCHANGED when the
  // client area kept its size or position (DefWindowProc then sends no WM_SIZE or WM_MOVE).
  SWP_NOCLIENTSIZE = 0x0800,
  SWP_NOCLIENTMOVE = 0x1000,
};
// Sends WM_WINDOWPOSCHANGING (which may amend the move) and WM_WINDOWPOSCHANGED;
// DefWindowProc turns the latter into WM_MOVE and WM_SIZE. Without SWP_NOACTIVATE
// a top-level window that is shown or restacked becomes the active window.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// All moves of a batch are applied in one step at EndDeferWindowPos.
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP batch);

enum : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWNOACTIVATE = 4,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_SHOWNA = 8,
  SW_RESTORE = 9
};
BOOL ShowWindow(HWND hwnd, int cmd);  // returns whether it was visible before
// WS_VISIBLE on the window and all its ancestors, none of them minimized: a
// minimized window is not shown anywhere on the screen here (no taskbar icons).
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);

HWND SetFocus(HWND hwnd);
HWND GetFocus();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();

// The top-level or child window under a screen point, honouring visibility,
// z-order, window regions, WS_EX_TRANSPARENT layered windows and disabled state.
HWND WindowFromPoint(POINT screen);

// ---- regions ---------------------------------------------------------------

// The window takes ownership of `rgn` (window coordinates); 0 removes it.
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);
// Copies the window region into `rgn`; returns the region type or ERROR when none.
int GetWindowRgn(HWND hwnd, HRGN rgn);

// ---- painting ----------------------------------------------------------------

enum : UINT {
  RDW_INVALIDATE = 0x0001,
  RDW_INTERNALPAINT = 0x0002,
  RDW_ERASE = 0x0004,
  RDW_VALIDATE = 0x0008,
  RDW_NOINTERNALPAINT = 0x0010,
  RDW_NOERASE = 0x0020,
  RDW_NOCHILDREN = 0x0040,
  RDW_ALLCHILDREN = 0x0080,
  RDW_UPDATENOW = 0x0100,
  RDW_ERASENOW = 0x0200,
  RDW_FRAME = 0x0400,
  RDW_NOFRAME = 0x0800,
};
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);

struct PAINTSTRUCT {
  HDC hdc = 0;
  BOOL fErase = FALSE;
  RECT rcPaint{};
};
// WM_PAINT: BeginPaint sends WM_ERASEBKGND when the update asked for erasing and
// returns a DC clipped to the update area.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// A DC on the window's client area (children: a view into the top-level's surface).
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// ---- layered windows -------------------------------------------------------

enum : DWORD { ULW_COLORKEY = 0x00000001, ULW_ALPHA = 0x00000002, ULW_OPAQUE = 0x00000004 };
enum : DWORD { LWA_COLORKEY = 0x00000001, LWA_ALPHA = 0x00000002 };
using UpdateLayeredWindowProc = BOOL (*)(HWND hwnd, HDC screenDc, const POINT* dstPos, const SIZE* size, HDC srcDc,
                                         const POINT* srcPos, COLORREF key, const BLENDFUNCTION* blend, DWORD flags);
// The window's content becomes the source DC's pixels (premultiplied with
// ULW_ALPHA); a window without WS_EX_LAYERED refuses (FALSE).
BOOL UpdateLayeredWindow(HWND hwnd, HDC screenDc, const POINT* dstPos, const SIZE* size, HDC srcDc, const POINT* srcPos,
                         COLORREF key, const BLENDFUNCTION* blend, DWORD flags);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
// Looks an entry point of the window system up by name ("UpdateLayeredWindow"),
// as callers that must run where it may be missing do; nullptr when unknown.
void* GetUserProcAddress(const char* name);

// ---- messages and the loop ---------------------------------------------------

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Posting to a window of another process (X11 only) travels through the display.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void PostQuitMessage(int exitCode);
// Which messages a window takes from other processes: none until a program
// allows them here, one code at a time. Codes below WM_USER carry pointers or
// drive the window system and are never taken from outside, allowed or not.
constexpr DWORD MSGFLT_RESET = 0, MSGFLT_ALLOW = 1, MSGFLT_DISALLOW = 2;
BOOL ChangeWindowMessageFilterEx(HWND hwnd, UINT msg, DWORD action, void* changeInfo);
// Blocks (serving the backend and timers) until a message arrives; FALSE on WM_QUIT.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max);
enum : UINT { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001 };
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove);
// Blocks until a message is available (the queue is not changed).
BOOL WaitMessage();
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
// The wParam of the WM_QUIT that ended the loop.
int QuitExitCode();

// ---- input -------------------------------------------------------------------

HWND SetCapture(HWND hwnd);  // WM_CAPTURECHANGED to the previous holder
BOOL ReleaseCapture();
HWND GetCapture();
BOOL GetCursorPos(POINT* out);
enum : int { VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04 };
short GetKeyState(int key);
short GetAsyncKeyState(int key);

enum : DWORD { TME_HOVER = 0x00000001, TME_LEAVE = 0x00000002, TME_CANCEL = 0x80000000 };
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = 0;
  DWORD dwHoverTime = HOVER_DEFAULT;
};
// TME_HOVER: one WM_MOUSEHOVER after the pointer stays still (within a few
// pixels) over the window for the hover time; TME_LEAVE: one WM_MOUSELEAVE when
// the pointer leaves it. Both are one-shot and are re-armed by calling again.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);

// ---- timers and time -----------------------------------------------------

using TIMERPROC = void (*)(HWND, UINT, std::uintptr_t, DWORD);
std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, std::uintptr_t id);
// Milliseconds on the platform clock (virtual on the headless backend).
DWORD GetTickCount();

// ---- system ------------------------------------------------------------------

enum : UINT {
  SPI_SETWORKAREA = 0x002F,
  SPI_GETWORKAREA = 0x0030,
  SPI_GETMOUSEHOVERTIME = 0x0066,
  SPI_SETMOUSEHOVERTIME = 0x0067
};
BOOL SystemParametersInfoW(UINT action, UINT param, void* out, UINT winIni);
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
int GetSystemMetrics(int index);

enum : UINT { MB_OK = 0x00000000, MB_ICONERROR = 0x00000010, MB_ICONWARNING = 0x00000030 };
enum : int { IDOK = 1 };
// Modal. Headless: written to standard error and answered OK (tests can capture
// the boxes through the hook in Backend.h).
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

}  // namespace win
