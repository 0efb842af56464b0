/* The window system for C: window classes and windows, messages and the
 * loop, painting, timers, input and message boxes. Plain C99.
 *
 * The names, arguments and constants are the platform's own, so code written
 * for that API carries over; the differences are listed here:
 * - handles are 32-bit integers (pass 0, not NULL);
 * - windows have no non-client frame: the client area is the whole window;
 * - CREATESTRUCTW has no hInstance and hMenu fields;
 * - WNDCLASSW's style, cbClsExtra, cbWndExtra, hInstance, hIcon, hCursor and
 *   lpszMenuName are not used;
 * - messages carry no text (there is no WM_SETTEXT), so the A and W forms of
 *   SendMessage, PostMessage and DefWindowProc are the same.
 *
 * Everything runs on the panel's one GUI thread. A plug-in does not run a
 * message loop of its own: the panel's loop dispatches to its windows. */
#ifndef VORLANE_WINUSER_H
#define VORLANE_WINUSER_H

#include "vorlane/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef LRESULT (*WNDPROC)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
typedef void (*TIMERPROC)(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);

#ifndef VORLANE_CAPI_NO_MACROS
/* Window styles. */
#define WS_OVERLAPPED     0x00000000u
#define WS_POPUP          0x80000000u
#define WS_CHILD          0x40000000u
#define WS_MINIMIZE       0x20000000u
#define WS_VISIBLE        0x10000000u
#define WS_DISABLED       0x08000000u
#define WS_CLIPSIBLINGS   0x04000000u
#define WS_CLIPCHILDREN   0x02000000u
#define WS_TABSTOP        0x00010000u
#define WS_EX_TOPMOST     0x00000008u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW  0x00000080u
#define WS_EX_LAYERED     0x00080000u
#define CW_USEDEFAULT     ((int)0x80000000u)

/* GetWindowLong and GetWindowLongPtr indexes. */
#define GWL_STYLE       (-16)
#define GWL_EXSTYLE     (-20)
#define GWLP_WNDPROC    (-4)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID         (-12)
#define GWLP_USERDATA   (-21)

/* Messages. */
#define WM_NULL              0x0000u
#define WM_CREATE            0x0001u
#define WM_DESTROY           0x0002u
#define WM_MOVE              0x0003u
#define WM_SIZE              0x0005u
#define WM_ACTIVATE          0x0006u
#define WM_SETFOCUS          0x0007u
#define WM_KILLFOCUS         0x0008u
#define WM_ENABLE            0x000Au
#define WM_PAINT             0x000Fu
#define WM_CLOSE             0x0010u
#define WM_QUIT              0x0012u
#define WM_ERASEBKGND        0x0014u
#define WM_SHOWWINDOW        0x0018u
#define WM_WINDOWPOSCHANGING 0x0046u
#define WM_WINDOWPOSCHANGED  0x0047u
#define WM_NCCREATE          0x0081u
#define WM_NCDESTROY         0x0082u
#define WM_NCHITTEST         0x0084u
#define WM_KEYDOWN           0x0100u
#define WM_KEYUP             0x0101u
#define WM_CHAR              0x0102u
#define WM_TIMER             0x0113u
#define WM_MOUSEMOVE         0x0200u
#define WM_LBUTTONDOWN       0x0201u
#define WM_LBUTTONUP         0x0202u
#define WM_LBUTTONDBLCLK     0x0203u
#define WM_RBUTTONDOWN       0x0204u
#define WM_RBUTTONUP         0x0205u
#define WM_MBUTTONDOWN       0x0207u
#define WM_MBUTTONUP         0x0208u
#define WM_CAPTURECHANGED    0x0215u
#define WM_MOUSEHOVER        0x02A1u
#define WM_MOUSELEAVE        0x02A3u
#define WM_USER              0x0400u

#define MK_LBUTTON    0x0001u
#define MK_RBUTTON    0x0002u
#define MK_SHIFT      0x0004u
#define MK_CONTROL    0x0008u
#define MK_MBUTTON    0x0010u
#define HTTRANSPARENT (-1)
#define HTNOWHERE     0
#define HTCLIENT      1
#define HTCAPTION     2

/* ShowWindow. */
#define SW_HIDE           0
#define SW_SHOWNORMAL     1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW           5
#define SW_MINIMIZE       6
#define SW_SHOWNA         8
#define SW_RESTORE        9

/* SetWindowPos. */
#define HWND_TOP         ((HWND)0)
#define HWND_BOTTOM      ((HWND)1)
#define HWND_TOPMOST     ((HWND)-1)
#define HWND_NOTOPMOST   ((HWND)-2)
#define SWP_NOSIZE       0x0001u
#define SWP_NOMOVE       0x0002u
#define SWP_NOZORDER     0x0004u
#define SWP_NOREDRAW     0x0008u
#define SWP_NOACTIVATE   0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW   0x0040u
#define SWP_HIDEWINDOW   0x0080u

/* RedrawWindow. */
#define RDW_INVALIDATE  0x0001u
#define RDW_ERASE       0x0004u
#define RDW_VALIDATE    0x0008u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW   0x0100u

/* PeekMessage. */
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE   0x0001u

/* MessageBox. */
#define MB_OK          0x00000000u
#define MB_ICONERROR   0x00000010u
#define MB_ICONWARNING 0x00000030u
#define IDOK           1

/* GetSystemMetrics. */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

/* Keys. */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK    0x08
#define VK_TAB     0x09
#define VK_RETURN  0x0D
#define VK_SHIFT   0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE  0x1B
#define VK_SPACE   0x20
#endif

/* ---- Records ------------------------------------------------------------ */

typedef struct tagWNDCLASSW {
  UINT style;            /* not used */
  WNDPROC lpfnWndProc;   /* required */
  int cbClsExtra;        /* not used */
  int cbWndExtra;        /* not used: keep per-window data with GWLP_USERDATA */
  HINSTANCE hInstance;   /* not used */
  HICON hIcon;           /* not used */
  HCURSOR hCursor;       /* not used */
  HBRUSH hbrBackground;  /* what DefWindowProc's WM_ERASEBKGND fills with; 0: nothing */
  LPCWSTR lpszMenuName;  /* not used */
  LPCWSTR lpszClassName; /* required */
} WNDCLASSW;

typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName; /* UTF-8 */
} WNDCLASSA;

/* WM_NCCREATE and WM_CREATE carry its address in lParam. */
typedef struct tagCREATESTRUCTW {
  void* lpCreateParams; /* the last argument of CreateWindowEx */
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW;

/* WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED carry its address in lParam. */
typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;   /* not used */
  BOOL fIncUpdate; /* not used */
  BYTE rgbReserved[32];
} PAINTSTRUCT;

/* ---- Window classes and windows ------------------------------------------ */

/* 0 when the name is empty or already registered, or the procedure missing. */
ATOM RegisterClassW(const WNDCLASSW* cls);
ATOM RegisterClassA(const WNDCLASSA* cls);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

/* `parent` is the parent of a WS_CHILD window and the owner otherwise (a
 * plug-in's windows are owned by the panel: pass the panel's window from
 * APCMD_REGISTER_HOST). `menu` is a child window's id. 0 on failure. */
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
/* Destroys the window, its children and the windows it owns. */
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);

/* The caption; the result is its length in units without the zero (cut to
 * `size` - 1 units when longer). */
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size); /* bytes; never cuts a character in two */
int GetWindowTextLengthW(HWND hwnd);

HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND parent);
/* A top-level window with this class and caption (null: any); 0 if none. */
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
HWND FindWindowA(LPCSTR className, LPCSTR windowName);

/* ---- Geometry, showing, enabling ------------------------------------------ */

BOOL GetWindowRect(HWND hwnd, RECT* rect); /* screen coordinates */
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ShowWindow(HWND hwnd, int cmd); /* whether it was visible before */
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus(void);
/* The window takes the region (window coordinates); 0 removes it. */
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);

/* ---- Painting -------------------------------------------------------------- */

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase); /* rect null: all */
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
/* Within WM_PAINT only: a DC clipped to the area to paint. */
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

/* ---- Messages ---------------------------------------------------------------- */

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
/* For programs with their own loop (tests, tools); a plug-in never calls
 * these, the panel's loop serves its windows. */
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
void PostQuitMessage(int exitCode);

/* ---- Input ------------------------------------------------------------------- */

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture(void);
HWND GetCapture(void);
BOOL GetCursorPos(POINT* point);
short GetKeyState(int key);

/* ---- Timers and time ----------------------------------------------------------- */

/* Every `elapse` ms: WM_TIMER to `hwnd` (wParam: the id), or a call of `proc`
 * when given. Returns the id (a new one when hwnd is 0), 0 on failure. */
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
/* Milliseconds on the platform clock. */
DWORD GetTickCount(void);

/* ---- System -------------------------------------------------------------------- */

int GetSystemMetrics(int index);
/* Modal; returns IDOK. Without a screen the box is written to standard error. */
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

#ifdef __cplusplus
}
#endif

#endif
