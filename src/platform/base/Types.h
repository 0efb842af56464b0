#pragma once
// The platform's basic value types. Window, bitmap, region, device-context and
// font handles are 32-bit ids in every build, so the records a plug-in shares
// with the panel have the same layout on every architecture.
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeindex>  // declares std::hash without the weight of <functional>

namespace win {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR, red in the low byte

// The raw id behind every handle: what the C interface, the records shared
// with plug-ins and the handle tables carry.
using HANDLE32 = std::uint32_t;

// The kinds of handle. A kind derived from another converts to it implicitly
// (a bitmap is a drawing object) and back only explicitly.
namespace handle_kind {
struct Window {};
struct DeferredPos {};
struct DeviceContext {};
struct GdiObject {};
struct Bitmap : GdiObject {};
struct Brush : GdiObject {};
struct Font : GdiObject {};
struct Region : GdiObject {};

template <class K, class Of>
concept NarrowerThan = std::derived_from<K, Of> && !std::same_as<K, Of>;
template <class K, class Of>
concept WiderThan = NarrowerThan<Of, K>;
template <class T>
concept RawId = std::integral<T> && !std::same_as<T, bool>;
}  // namespace handle_kind

// A handle of one kind: the raw 32-bit id in a type of its own, so that a
// region passed where a bitmap is expected does not compile. As with the
// pointer handles of strict Windows code, 0 (the literal) and nullptr are the
// null handle, a handle tests as a bool, and an id or an integer cast gives
// the raw value for the C boundary, the handle tables and logs.
template <class Kind>
class Handle {
 public:
  constexpr Handle() = default;
  constexpr Handle(std::nullptr_t) {}  // also the literal 0
  template <handle_kind::RawId T>
  constexpr explicit Handle(T id) : m_id(static_cast<HANDLE32>(id)) {}

  // A bitmap handle is a drawing-object handle; the reverse needs a cast.
  template <handle_kind::NarrowerThan<Kind> Other>
  constexpr Handle(Handle<Other> other) : m_id(other.Id()) {}
  template <handle_kind::WiderThan<Kind> Other>
  constexpr explicit Handle(Handle<Other> other) : m_id(other.Id()) {}

  constexpr HANDLE32 Id() const { return m_id; }
  constexpr explicit operator bool() const { return m_id != 0; }
  template <handle_kind::RawId T>
  constexpr explicit operator T() const {
    return static_cast<T>(m_id);
  }

  friend constexpr bool operator==(const Handle&, const Handle&) = default;
  friend constexpr auto operator<=>(const Handle&, const Handle&) = default;

 private:
  HANDLE32 m_id = 0;
};

using HWND = Handle<handle_kind::Window>;
using HDWP = Handle<handle_kind::DeferredPos>;
using HDC = Handle<handle_kind::DeviceContext>;
using HGDIOBJ = Handle<handle_kind::GdiObject>;
using HBITMAP = Handle<handle_kind::Bitmap>;
using HBRUSH = Handle<handle_kind::Brush>;
using HFONT = Handle<handle_kind::Font>;
using HRGN = Handle<handle_kind::Region>;
using HMODULE = void*;

// Records shared with plug-ins carry handles as 32-bit ids: a handle has
// exactly that size and alignment, and copies as one.
static_assert(sizeof(HGDIOBJ) == 4 && alignof(HGDIOBJ) == 4 && sizeof(HWND) == 4 && alignof(HWND) == 4);
static_assert(std::is_trivially_copyable_v<HGDIOBJ> && std::is_standard_layout_v<HGDIOBJ>);
static_assert(std::is_trivially_copyable_v<HWND> && std::is_standard_layout_v<HWND>);

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct POINT {
  LONG x = 0;
  LONG y = 0;
  friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
  friend bool operator==(const SIZE&, const SIZE&) = default;
};

// Right and bottom are exclusive.
struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  constexpr LONG Width() const { return right - left; }
  constexpr LONG Height() const { return bottom - top; }
  friend bool operator==(const RECT&, const RECT&) = default;
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }

constexpr WORD LOWORD(std::uintptr_t v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(std::uintptr_t v) { return BYTE(v & 0xFF); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return LPARAM(std::uint32_t((std::uint32_t(lo) & 0xFFFF) | (std::uint32_t(hi) << 16)));
}
// Signed coordinates packed in an LPARAM, as mouse messages carry them.
constexpr int GET_X_LPARAM(LPARAM l) { return int(std::int16_t(l & 0xFFFF)); }
constexpr int GET_Y_LPARAM(LPARAM l) { return int(std::int16_t((l >> 16) & 0xFFFF)); }

}  // namespace win

template <class Kind>
struct std::hash<win::Handle<Kind>> {
  std::size_t operator()(win::Handle<Kind> h) const noexcept { return h.Id(); }
};
