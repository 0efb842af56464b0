// The window system for C callers: each function converts its arguments and
// calls the C++ platform function of the same name.
#include "capi/CApi.h"

#include "platform/base/Strings.h"
#include "platform/winsys/RawCallbacks.h"
#include "platform/winsys/User.h"

#include <algorithm>

#include <atomic>
#include <cstring>

namespace {

// Messages carry their lParam through this layer as a plain number, so a structure pointer made on
// one side is read on the other without conversion. The C and C++ declarations must therefore have
// the same layout; if one of them drifts, the build stops here.
static_assert(sizeof(::RECT) == sizeof(win::RECT) && sizeof(::POINT) == sizeof(win::POINT));
static_assert(sizeof(::CREATESTRUCTW) == sizeof(win::CREATESTRUCTW));
// Equal sizes alone would not reveal two members that had changed places, so the positions of
// several fields are compared as well.
static_assert(offsetof(::CREATESTRUCTW, lpCreateParams) == offsetof(win::CREATESTRUCTW, lpCreateParams));
static_assert(offsetof(::CREATESTRUCTW, hwndParent) == offsetof(win::CREATESTRUCTW, hwndParent));
static_assert(offsetof(::CREATESTRUCTW, x) == offsetof(win::CREATESTRUCTW, x));
static_assert(offsetof(::CREATESTRUCTW, style) == offsetof(win::CREATESTRUCTW, style));
static_assert(offsetof(::CREATESTRUCTW, lpszName) == offsetof(win::CREATESTRUCTW, lpszName));
static_assert(offsetof(::CREATESTRUCTW, dwExStyle) == offsetof(win::CREATESTRUCTW, dwExStyle));
static_assert(sizeof(::WINDOWPOS) == sizeof(win::WINDOWPOS));
static_assert(offsetof(::WINDOWPOS, flags) == offsetof(win::WINDOWPOS, flags));

// In turns a C rectangle into the platform's and Out does the reverse. They copy field by field,
// since the two types are distinct to the compiler even though their sizes agree.
win::RECT In(const ::RECT& r) { return win::RECT{r.left, r.top, r.right, r.bottom}; }
::RECT Out(const win::RECT& r) { return ::RECT{r.left, r.top, r.right, r.bottom}; }

// Atomic, so that classes registered from different threads get different numbers. Counting up
// from 0xC000, a 16-bit atom reaches 0 after 0x4000 registrations, which Register steps over.
std::atomic<ATOM> g_nextAtom{0xC000};

// The procedure is called with raw ids, as the C interface declares it.
ATOM Register(WNDPROC proc, std::u16string_view name, HBRUSH background) {
  // Registration comes first, so a refused class uses up no atom. The atom is just a sign of
  // success: it is not stored with the class, and the functions here that take a class look it up
  // by name.
  if (!win::detail::RegisterRawClass(name, proc, win::HBRUSH(background))) return 0;
  ATOM atom = g_nextAtom++;
  if (atom == 0) atom = g_nextAtom++;  // wrapped: 0 means failure
  return atom;
}

// Shared by the A and W forms of CreateWindowEx, which differ only in how they convert the two
// texts.
win::HWND Create(DWORD exStyle, std::u16string_view cls, std::u16string_view name, DWORD style, int x, int y, int w,
                 int h, HWND parent, HMENU menu, void* param) {
  const win::HWND hwnd = win::CreateWindowExW(exStyle, cls, name, style, x, y, w, h, win::HWND(parent), param);
  // For a child window the menu argument is really its control id, as in Win32. It is stored once
  // creation has succeeded, so a window procedure that runs during creation cannot read it yet.
  // For other windows the menu argument has no effect.
  if (hwnd && menu && (style & win::WS_CHILD)) win::SetWindowLong(hwnd, win::GWL_ID, LONG(menu));
  return hwnd;
}

}  // namespace

extern "C" {

// Uses the procedure, the class name and the background brush; the remaining members of the
// structure are not read. A null structure returns 0.
ATOM RegisterClassW(const ::WNDCLASSW* cls) {
  return capi::Guard("RegisterClassW", ATOM(0), [&] {
    return cls ? Register(cls->lpfnWndProc, capi::View(cls->lpszClassName), cls->hbrBackground) : ATOM(0);
  });
}

ATOM RegisterClassA(const ::WNDCLASSA* cls) {
  return capi::Guard("RegisterClassA", ATOM(0), [&] {
    // The widened name is a temporary that lasts until Register has returned, long enough for the
    // view it is passed as.
    return cls ? Register(cls->lpfnWndProc, capi::Widen(cls->lpszClassName), cls->hbrBackground) : ATOM(0);
  });
}

// The instance is ignored: a class is identified by its name alone.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  return capi::Guard("UnregisterClassW", BOOL(0), [&] { return win::UnregisterClassW(capi::View(className)); });
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  return capi::Guard("UnregisterClassA", BOOL(0), [&] { return win::UnregisterClassW(capi::Widen(className)); });
}

// The instance argument is ignored here too. Null class and window names arrive as empty texts.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE, void* param) {
  return capi::Guard("CreateWindowExW", HWND(0), [&] {
    return Create(exStyle, capi::View(className), capi::View(windowName), style, x, y, width, height, parent, menu,
                  param);
  });
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE, void* param) {
  return capi::Guard("CreateWindowExA", HWND(0), [&] {
    return Create(exStyle, capi::Widen(className), capi::Widen(windowName), style, x, y, width, height, parent, menu,
                  param);
  });
}

BOOL DestroyWindow(HWND hwnd) {
  return capi::Guard("DestroyWindow", BOOL(0), [&] { return win::DestroyWindow(win::HWND(hwnd)); });
}

BOOL IsWindow(HWND hwnd) {
  return capi::Guard("IsWindow", BOOL(0), [&] { return win::IsWindow(win::HWND(hwnd)); });
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return capi::Guard("DefWindowProcW", LRESULT(0),
                     [&] { return win::DefWindowProcW(win::HWND(hwnd), msg, wParam, lParam); });
}

// The parameters pass through as they are. Unlike SetWindowTextA, nothing here converts a text
// that lParam may point to, and the same holds for SendMessageA and PostMessageA.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The procedure is called in its C form, with raw ids, which is why this goes through
// CallRawWindowProc and not through the C++ call of the same name. A subclassing caller uses it to
// reach the procedure it replaced.
LRESULT CallWindowProcW(::WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return capi::Guard("CallWindowProcW", LRESULT(0),
                     [&] { return win::detail::CallRawWindowProc(proc, win::HWND(hwnd), msg, wParam, lParam); });
}

LONG GetWindowLongW(HWND hwnd, int index) {
  return capi::Guard("GetWindowLongW", LONG(0), [&] { return win::GetWindowLong(win::HWND(hwnd), index); });
}

// A new window procedure takes the raw route, because it expects the C signature; the other
// indexes hold plain numbers and use the ordinary call.
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return capi::Guard("SetWindowLongW", LONG(0), [&] {
    // A procedure given here is a C procedure.
    if (index == win::GWL_WNDPROC) return LONG(win::detail::SetRawWindowLongPtr(win::HWND(hwnd), index, value));
    return win::SetWindowLong(win::HWND(hwnd), index, value);
  });
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  return capi::Guard("GetWindowLongPtrW", LONG_PTR(0), [&] { return win::GetWindowLongPtr(win::HWND(hwnd), index); });
}

// Every index takes the raw route here, so a C procedure needs no separate case as it does in
// SetWindowLongW.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return capi::Guard("SetWindowLongPtrW", LONG_PTR(0),
                     [&] { return win::detail::SetRawWindowLongPtr(win::HWND(hwnd), index, value); });
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  return capi::Guard("SetWindowTextW", BOOL(0), [&] { return win::SetWindowTextW(win::HWND(hwnd), capi::View(text)); });
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  return capi::Guard("SetWindowTextA", BOOL(0),
                     [&] { return win::SetWindowTextW(win::HWND(hwnd), capi::Widen(text)); });
}

// Returns the units copied, without the terminating zero, so a cut text reports the shorter
// length. GetWindowTextLengthW gives the full one.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  return capi::Guard("GetWindowTextW", 0,
                     [&] { return capi::CopyOut(win::GetWindowTextW(win::HWND(hwnd)), buffer, size); });
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  return capi::Guard("GetWindowTextA", 0, [&] {
    // Tested before size - 1 is computed below; a size of 0 would otherwise turn into a huge
    // unsigned number.
    if (!buffer || size <= 0) return 0;
    // The window's text is UTF-16 and leaves as UTF-8, so size counts bytes. A text of "a" and "é"
    // is the bytes 61 C3 A9: with a size of 3, n starts at 2, text[2] is the continuation byte A9,
    // and n drops to 1. The caller gets "a" and not half a character.
    const std::string text = win::ToUtf8(win::GetWindowTextW(win::HWND(hwnd)));
    // Cut at a character boundary: never in the middle of a sequence.
    std::size_t n = std::min(text.size(), std::size_t(size - 1));
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return int(n);
  });
}

// Counts UTF-16 units without the terminating zero, so a buffer for GetWindowTextW needs one more.
// It is no measure for GetWindowTextA, where one unit can take several bytes: "é" is 1 unit but 2
// bytes.
int GetWindowTextLengthW(HWND hwnd) {
  return capi::Guard("GetWindowTextLengthW", 0, [&] { return int(win::GetWindowTextW(win::HWND(hwnd)).size()); });
}

HWND GetParent(HWND hwnd) {
  return capi::Guard("GetParent", HWND(0), [&] { return win::GetParent(win::HWND(hwnd)); });
}

HWND SetParent(HWND hwnd, HWND parent) {
  return capi::Guard("SetParent", HWND(0), [&] { return win::SetParent(win::HWND(hwnd), win::HWND(parent)); });
}

// The pointers are passed on unconverted, because null means "any" in this search and a view made
// by capi::View would turn it into an empty name.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return capi::Guard("FindWindowW", HWND(0), [&] { return win::FindWindowW(className, windowName); });
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  return capi::Guard("FindWindowA", HWND(0), [&] {
    const std::u16string cls = capi::Widen(className);
    const std::u16string name = capi::Widen(windowName);
    // Null is handed on as null, so that a missing name still matches any window. The strings are
    // locals so that c_str() stays valid during the search.
    return win::FindWindowW(className ? cls.c_str() : nullptr, windowName ? name.c_str() : nullptr);
  });
}

// The caller's rectangle is written only on success; after a failure it still holds what it held
// before.
BOOL GetWindowRect(HWND hwnd, ::RECT* rect) {
  return capi::Guard("GetWindowRect", BOOL(0), [&] {
    win::RECT r;
    if (!rect || !win::GetWindowRect(win::HWND(hwnd), &r)) return BOOL(0);
    *rect = Out(r);
    return BOOL(1);
  });
}

// Same rule as GetWindowRect: nothing is stored unless the call succeeds.
BOOL GetClientRect(HWND hwnd, ::RECT* rect) {
  return capi::Guard("GetClientRect", BOOL(0), [&] {
    win::RECT r;
    if (!rect || !win::GetClientRect(win::HWND(hwnd), &r)) return BOOL(0);
    *rect = Out(r);
    return BOOL(1);
  });
}

// The point is both input and output. It is copied into the platform's type, converted there and
// copied back, and the result of the conversion is returned as it came.
BOOL ClientToScreen(HWND hwnd, ::POINT* point) {
  return capi::Guard("ClientToScreen", BOOL(0), [&] {
    if (!point) return BOOL(0);
    win::POINT p{point->x, point->y};
    const BOOL ok = win::ClientToScreen(win::HWND(hwnd), &p);
    *point = ::POINT{p.x, p.y};
    return ok;
  });
}

// The reverse of ClientToScreen, with the same copy in and copy back.
BOOL ScreenToClient(HWND hwnd, ::POINT* point) {
  return capi::Guard("ScreenToClient", BOOL(0), [&] {
    if (!point) return BOOL(0);
    win::POINT p{point->x, point->y};
    const BOOL ok = win::ScreenToClient(win::HWND(hwnd), &p);
    *point = ::POINT{p.x, p.y};
    return ok;
  });
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return capi::Guard("MoveWindow", BOOL(0),
                     [&] { return win::MoveWindow(win::HWND(hwnd), x, y, width, height, repaint); });
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return capi::Guard("SetWindowPos", BOOL(0),
                     [&] { return win::SetWindowPos(win::HWND(hwnd), win::HWND(insertAfter), x, y, cx, cy, flags); });
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  return capi::Guard("ShowWindow", BOOL(0), [&] { return win::ShowWindow(win::HWND(hwnd), cmd); });
}

BOOL IsWindowVisible(HWND hwnd) {
  return capi::Guard("IsWindowVisible", BOOL(0), [&] { return win::IsWindowVisible(win::HWND(hwnd)); });
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  return capi::Guard("EnableWindow", BOOL(0), [&] { return win::EnableWindow(win::HWND(hwnd), enable); });
}

BOOL IsWindowEnabled(HWND hwnd) {
  return capi::Guard("IsWindowEnabled", BOOL(0), [&] { return win::IsWindowEnabled(win::HWND(hwnd)); });
}

HWND SetFocus(HWND hwnd) {
  return capi::Guard("SetFocus", HWND(0), [&] { return win::SetFocus(win::HWND(hwnd)); });
}

HWND GetFocus(void) {
  return capi::Guard("GetFocus", HWND(0), [&] { return win::GetFocus(); });
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  return capi::Guard("SetWindowRgn", 0, [&] { return win::SetWindowRgn(win::HWND(hwnd), win::HRGN(region), redraw); });
}

BOOL InvalidateRect(HWND hwnd, const ::RECT* rect, BOOL erase) {
  return capi::Guard("InvalidateRect", BOOL(0), [&] {
    // A null rectangle stands for the whole client area, so it is passed on as null and must be
    // caught before In reads through the pointer.
    if (!rect) return win::InvalidateRect(win::HWND(hwnd), nullptr, erase);
    const win::RECT r = In(*rect);
    return win::InvalidateRect(win::HWND(hwnd), &r, erase);
  });
}

BOOL UpdateWindow(HWND hwnd) {
  return capi::Guard("UpdateWindow", BOOL(0), [&] { return win::UpdateWindow(win::HWND(hwnd)); });
}

// Rectangle and region are both passed on, and choosing between them is left to the platform call.
// A null rectangle is kept null as in InvalidateRect.
BOOL RedrawWindow(HWND hwnd, const ::RECT* rect, HRGN region, UINT flags) {
  return capi::Guard("RedrawWindow", BOOL(0), [&] {
    if (!rect) return win::RedrawWindow(win::HWND(hwnd), nullptr, win::HRGN(region), flags);
    const win::RECT r = In(*rect);
    return win::RedrawWindow(win::HWND(hwnd), &r, win::HRGN(region), flags);
  });
}

HDC BeginPaint(HWND hwnd, ::PAINTSTRUCT* paint) {
  return capi::Guard("BeginPaint", HDC(0), [&] {
    // Returns before painting has begun, so a caller that passed null has no EndPaint to make.
    if (!paint) return win::HDC{};
    win::PAINTSTRUCT ps;
    const win::HDC dc = win::BeginPaint(win::HWND(hwnd), &ps);
    // Clears the whole structure first, so that the members not filled in below read as zero and
    // not as leftovers from the caller's stack.
    std::memset(paint, 0, sizeof *paint);
    paint->hdc = ps.hdc.Id();
    paint->fErase = ps.fErase;
    paint->rcPaint = Out(ps.rcPaint);
    return dc;
  });
}

// Rebuilds the platform's structure from the same three members BeginPaint filled in. The caller
// should therefore pass back that structure unchanged, the device context above all.
BOOL EndPaint(HWND hwnd, const ::PAINTSTRUCT* paint) {
  return capi::Guard("EndPaint", BOOL(0), [&] {
    if (!paint) return BOOL(0);
    win::PAINTSTRUCT ps;
    ps.hdc = win::HDC(paint->hdc);
    ps.fErase = paint->fErase;
    ps.rcPaint = In(paint->rcPaint);
    return win::EndPaint(win::HWND(hwnd), &ps);
  });
}

// A context obtained here is given back with ReleaseDC, while one from BeginPaint is ended with
// EndPaint.
HDC GetDC(HWND hwnd) {
  return capi::Guard("GetDC", HDC(0), [&] { return win::GetDC(win::HWND(hwnd)); });
}

int ReleaseDC(HWND hwnd, HDC dc) {
  return capi::Guard("ReleaseDC", 0, [&] { return win::ReleaseDC(win::HWND(hwnd), win::HDC(dc)); });
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return capi::Guard("SendMessageW", LRESULT(0),
                     [&] { return win::SendMessageW(win::HWND(hwnd), msg, wParam, lParam); });
}

// Goes through SendMessageW, which already has the guard, so none is needed here.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(hwnd, msg, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return capi::Guard("PostMessageW", BOOL(0), [&] { return win::PostMessageW(win::HWND(hwnd), msg, wParam, lParam); });
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return PostMessageW(hwnd, msg, wParam, lParam); }

// The message structure is handed to the platform as it is, without the copying that rectangles
// and points need. The fallback given to Guard is 0, the same value that ends an ordinary message
// loop.
BOOL GetMessageW(::MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  return capi::Guard("GetMessageW", BOOL(0),
                     [&] { return win::GetMessageW(msg, win::HWND(hwnd), filterMin, filterMax); });
}

// The remove flags are passed on unchanged; they decide whether the message stays in the queue
// after it has been read.
BOOL PeekMessageW(::MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  return capi::Guard("PeekMessageW", BOOL(0),
                     [&] { return win::PeekMessageW(msg, win::HWND(hwnd), filterMin, filterMax, remove); });
}

BOOL TranslateMessage(const ::MSG* msg) {
  return capi::Guard("TranslateMessage", BOOL(0), [&] { return win::TranslateMessage(msg); });
}

// The result is what the window procedure returned, so 0 does not by itself mean failure.
LRESULT DispatchMessageW(const ::MSG* msg) {
  return capi::Guard("DispatchMessageW", LRESULT(0), [&] { return win::DispatchMessageW(msg); });
}

// The platform call has no result, so the lambda returns a 0 for Guard and the function drops it.
void PostQuitMessage(int exitCode) {
  capi::Guard("PostQuitMessage", 0, [&] {
    win::PostQuitMessage(exitCode);
    return 0;
  });
}

HWND SetCapture(HWND hwnd) {
  return capi::Guard("SetCapture", HWND(0), [&] { return win::SetCapture(win::HWND(hwnd)); });
}

BOOL ReleaseCapture(void) {
  return capi::Guard("ReleaseCapture", BOOL(0), [&] { return win::ReleaseCapture(); });
}

HWND GetCapture(void) {
  return capi::Guard("GetCapture", HWND(0), [&] { return win::GetCapture(); });
}

// Like GetWindowRect, stores the position only when the call succeeded.
BOOL GetCursorPos(::POINT* point) {
  return capi::Guard("GetCursorPos", BOOL(0), [&] {
    win::POINT p;
    if (!point || !win::GetCursorPos(&p)) return BOOL(0);
    *point = ::POINT{p.x, p.y};
    return BOOL(1);
  });
}

short GetKeyState(int key) {
  return capi::Guard("GetKeyState", short(0), [&] { return win::GetKeyState(key); });
}

// The timer procedure is a C function that expects raw ids, so it is registered through
// SetRawTimer, just as window procedures go through RegisterRawClass.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, ::TIMERPROC proc) {
  return capi::Guard("SetTimer", UINT_PTR(0),
                     [&] { return win::detail::SetRawTimer(win::HWND(hwnd), id, elapse, proc); });
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  return capi::Guard("KillTimer", BOOL(0), [&] { return win::KillTimer(win::HWND(hwnd), id); });
}

DWORD GetTickCount(void) {
  return capi::Guard("GetTickCount", DWORD(0), [&] { return win::GetTickCount(); });
}

int GetSystemMetrics(int index) {
  return capi::Guard("GetSystemMetrics", 0, [&] { return win::GetSystemMetrics(index); });
}

// Both texts are copied into strings, so the platform call gets pointers that are never null: a
// missing text or caption arrives as an empty one.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return capi::Guard("MessageBoxW", 0, [&] {
    const std::u16string t(capi::View(text));
    const std::u16string c(capi::View(caption));
    return win::MessageBoxW(win::HWND(owner), t.c_str(), c.c_str(), type);
  });
}

// As in MessageBoxW, null becomes empty. The widened strings are locals so that they outlive the
// call, which does not return until the box is answered.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return capi::Guard("MessageBoxA", 0, [&] {
    const std::u16string t = capi::Widen(text);
    const std::u16string c = capi::Widen(caption);
    return win::MessageBoxW(win::HWND(owner), t.c_str(), c.c_str(), type);
  });
}

}  // extern "C"
