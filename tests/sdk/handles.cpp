// Compiled by the test suite (syntax only), natively and with -m32: every
// handle kind is a type of its own that no other kind converts to (a drawing
// object's handle converts to HGDIOBJ, and back only by a cast; windows,
// device contexts and batches of moves are not drawing objects), and the C++
// records that window procedures receive by address keep the layout of the
// C records a plug-in written in C reads them as.
#define VORLANE_CAPI_NO_MACROS
#include "platform/gdi/Gdi.h"
#include "platform/winsys/User.h"
#include "vorlane/winuser.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

// Neither kind converts to the other, not even explicitly.
template <class A, class B>
constexpr bool kUnrelated = !std::is_convertible_v<A, B> && !std::is_convertible_v<B, A> &&
                            !std::is_constructible_v<A, B> && !std::is_constructible_v<B, A>;

static_assert(kUnrelated<win::HRGN, win::HBITMAP>);
static_assert(kUnrelated<win::HRGN, win::HBRUSH>);
static_assert(kUnrelated<win::HRGN, win::HFONT>);
static_assert(kUnrelated<win::HBITMAP, win::HBRUSH>);
static_assert(kUnrelated<win::HBITMAP, win::HFONT>);
static_assert(kUnrelated<win::HBRUSH, win::HFONT>);
static_assert(kUnrelated<win::HWND, win::HDC>);
static_assert(kUnrelated<win::HWND, win::HDWP>);
static_assert(kUnrelated<win::HDC, win::HDWP>);
static_assert(kUnrelated<win::HWND, win::HRGN>);
static_assert(kUnrelated<win::HDC, win::HBITMAP>);

// A window, a device context or a batch of moves is no drawing object.
static_assert(kUnrelated<win::HWND, win::HGDIOBJ>);
static_assert(kUnrelated<win::HDC, win::HGDIOBJ>);
static_assert(kUnrelated<win::HDWP, win::HGDIOBJ>);

// A drawing object is an HGDIOBJ; an HGDIOBJ is a bitmap only by a cast.
static_assert(std::is_convertible_v<win::HBITMAP, win::HGDIOBJ> && std::is_convertible_v<win::HRGN, win::HGDIOBJ> &&
              std::is_convertible_v<win::HBRUSH, win::HGDIOBJ> && std::is_convertible_v<win::HFONT, win::HGDIOBJ>);
static_assert(!std::is_convertible_v<win::HGDIOBJ, win::HBITMAP> &&
              std::is_constructible_v<win::HBITMAP, win::HGDIOBJ>);

// A raw id becomes a handle, and a handle an integer, only by a cast.
static_assert(!std::is_convertible_v<std::uint32_t, win::HRGN> && std::is_constructible_v<win::HRGN, std::uint32_t>);
static_assert(!std::is_convertible_v<win::HRGN, std::uint32_t> && !std::is_convertible_v<win::HRGN, bool>);
static_assert(!std::is_convertible_v<std::uint32_t, win::HWND> && std::is_constructible_v<win::HWND, std::uint32_t>);
static_assert(!std::is_convertible_v<win::HWND, std::uint32_t> && !std::is_convertible_v<std::uint32_t, win::HDC>);

// The special positions of SetWindowPos are windows with their fixed ids.
static_assert(win::HWND_TOP.Id() == 0u && win::HWND_BOTTOM.Id() == 1u && win::HWND_TOPMOST.Id() == 0xFFFFFFFFu &&
              win::HWND_NOTOPMOST.Id() == 0xFFFFFFFEu);

// The representation is the raw id.
static_assert(sizeof(win::HGDIOBJ) == 4 && alignof(win::HGDIOBJ) == 4 && sizeof(win::HRGN) == 4);
static_assert(sizeof(win::HWND) == 4 && alignof(win::HWND) == 4 && sizeof(win::HDC) == 4 && sizeof(win::HDWP) == 4);
static_assert(win::HRGN(7u).Id() == 7u && !win::HRGN() && win::HRGN() == 0 && win::HRGN(7u) != nullptr);

// The records a C window procedure reads through lParam.
static_assert(sizeof(::WINDOWPOS) == sizeof(win::WINDOWPOS));
static_assert(offsetof(::WINDOWPOS, hwnd) == offsetof(win::WINDOWPOS, hwnd));
static_assert(offsetof(::WINDOWPOS, hwndInsertAfter) == offsetof(win::WINDOWPOS, hwndInsertAfter));
static_assert(offsetof(::WINDOWPOS, x) == offsetof(win::WINDOWPOS, x));
static_assert(offsetof(::WINDOWPOS, flags) == offsetof(win::WINDOWPOS, flags));
static_assert(sizeof(::CREATESTRUCTW) == sizeof(win::CREATESTRUCTW));
static_assert(offsetof(::CREATESTRUCTW, hwndParent) == offsetof(win::CREATESTRUCTW, hwndParent));
static_assert(offsetof(::CREATESTRUCTW, cy) == offsetof(win::CREATESTRUCTW, cy));
static_assert(offsetof(::CREATESTRUCTW, dwExStyle) == offsetof(win::CREATESTRUCTW, dwExStyle));
static_assert(sizeof(::MSG) == sizeof(win::MSG) && offsetof(::MSG, hwnd) == offsetof(win::MSG, hwnd));

// The message record stays the C record: its window is the raw id.
static_assert(std::is_same_v<decltype(win::MSG::hwnd), std::uint32_t>);

}  // namespace
