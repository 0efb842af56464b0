// Drawing, fonts, text and pictures for C callers: each function converts its
// arguments and calls the C++ platform function of the same name.
#include "capi/CApi.h"

#include "gui/graphics/ImageDecoder.h"
#include "platform/base/Strings.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"

#include <algorithm>
#include <cstring>

namespace {

// GetObjectW passes the caller's buffer to the platform unconverted, so the C records must match
// the platform's in size and in where their last important field lies. A mismatch would put values
// in the wrong fields, and it stops the build here instead.
static_assert(sizeof(::BITMAP) == sizeof(win::BITMAP) && offsetof(::BITMAP, bmBits) == offsetof(win::BITMAP, bmBits));
static_assert(sizeof(::BLENDFUNCTION) == sizeof(win::BLENDFUNCTION));
static_assert(sizeof(::LOGFONTW) == sizeof(win::LOGFONTW) &&
              offsetof(::LOGFONTW, lfFaceName) == offsetof(win::LOGFONTW, lfFaceName));
static_assert(sizeof(::TEXTMETRICW) == sizeof(win::TEXTMETRICW));

// The C and C++ rectangles are distinct types with the same four edges. In and Out copy them, so
// no pointer is cast from one type to the other.
win::RECT In(const ::RECT& r) { return win::RECT{r.left, r.top, r.right, r.bottom}; }
::RECT Out(const win::RECT& r) { return ::RECT{r.left, r.top, r.right, r.bottom}; }

// The C record's fields into the platform's, the face name cut to 31 units.
win::LOGFONTW FontIn(const ::LOGFONTA& a, std::u16string_view face) {
  // The face name comes from the separate argument and a.lfFaceName is not read, which lets wide
  // and narrow callers share this function.
  win::LOGFONTW f;
  f.lfHeight = a.lfHeight;
  f.lfWidth = a.lfWidth;
  f.lfEscapement = a.lfEscapement;
  f.lfOrientation = a.lfOrientation;
  f.lfWeight = a.lfWeight;
  f.lfItalic = a.lfItalic;
  f.lfUnderline = a.lfUnderline;
  f.lfStrikeOut = a.lfStrikeOut;
  f.lfCharSet = a.lfCharSet;
  f.lfOutPrecision = a.lfOutPrecision;
  f.lfClipPrecision = a.lfClipPrecision;
  f.lfQuality = a.lfQuality;
  f.lfPitchAndFamily = a.lfPitchAndFamily;
  // The view need not end in a zero, so one is written after the copied units. A 40-unit name
  // fills indexes 0 to 30 and gets its zero at 31; an empty name gets it at 0.
  const std::size_t n = std::min<std::size_t>(face.size(), 31);
  std::copy_n(face.begin(), n, f.lfFaceName);
  f.lfFaceName[n] = 0;
  return f;
}

HFONT MakeFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
               DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
               DWORD pitchAndFamily, std::u16string_view face) {
  ::LOGFONTA a{};
  a.lfHeight = height;
  a.lfWidth = width;
  a.lfEscapement = escapement;
  a.lfOrientation = orientation;
  a.lfWeight = weight;
  // The flags are compared with zero before narrowing: a plain cast to BYTE would turn 256 into 0
  // and lose a set flag.
  a.lfItalic = BYTE(italic != 0);
  a.lfUnderline = BYTE(underline != 0);
  a.lfStrikeOut = BYTE(strikeOut != 0);
  // From here on only the low byte of each argument is kept.
  a.lfCharSet = BYTE(charSet);
  a.lfOutPrecision = BYTE(outPrecision);
  a.lfClipPrecision = BYTE(clipPrecision);
  a.lfQuality = BYTE(quality);
  a.lfPitchAndFamily = BYTE(pitchAndFamily);
  const win::LOGFONTW f = FontIn(a, face);
  // The raw id is taken here, so Guard later passes it through as a plain number.
  return win::CreateFontIndirectW(&f).Id();
}

HANDLE32 LoadPicture(std::u16string_view path, UINT type, int cx, int cy, UINT flags) {
  // Only a bitmap read from a file at its own size is supported. Another type, a missing file flag
  // or a requested width or height gives 0 without touching the file.
  if (type != 0 /* IMAGE_BITMAP */ || !(flags & 0x0010u /* LR_LOADFROMFILE */) || cx != 0 || cy != 0) return 0;
  return gs::DecodeImageFile(path).Id();
}

BOOL TextOut(HDC dc, int x, int y, std::u16string_view text) {
  // The rectangle has no area and only marks the starting point. DT_NOCLIP lets the text run
  // beyond it, and DT_NOPREFIX draws an ampersand as a character instead of underlining the next
  // one.
  win::RECT r{x, y, x, y};
  const UINT format = win::DT_SINGLELINE | win::DT_NOCLIP | win::DT_NOPREFIX | win::DT_LEFT | win::DT_TOP;
  // Drawing nothing may yield a height of 0, so empty text is counted as success separately.
  return win::DrawTextW(win::HDC(dc), text.data(), int(text.size()), &r, format) != 0 || text.empty();
}

BOOL TextExtent(HDC dc, std::u16string_view text, ::SIZE* size) {
  // Checked before measuring, because the result is written through this pointer.
  if (!size) return win::FALSE;
  win::SIZE s;
  const BOOL ok = win::GetTextExtentPoint32W(win::HDC(dc), text.data(), int(text.size()), &s);
  *size = ::SIZE{s.cx, s.cy};
  return ok;
}

}  // namespace

extern "C" {

// The pattern for the functions below: raw ids become platform handles inside the lambda, Guard
// turns a returned handle back into its id, and an exception gives the second argument, here 0,
// instead of reaching the C caller.
BOOL DeleteObject(HGDIOBJ object) {
  return capi::Guard("DeleteObject", BOOL(0), [&] { return win::DeleteObject(win::HGDIOBJ(object)); });
}

// The returned object is the one selected before; the caller keeps it to select it back later.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  return capi::Guard("SelectObject", HGDIOBJ(0), [&] { return win::SelectObject(win::HDC(dc), win::HGDIOBJ(object)); });
}

DWORD GetObjectType(HGDIOBJ object) {
  return capi::Guard("GetObjectType", DWORD(0), [&] { return win::GetObjectType(win::HGDIOBJ(object)); });
}

// The buffer goes through as it is, which relies on the layout checks at the top.
int GetObjectW(HGDIOBJ object, int size, void* out) {
  return capi::Guard("GetObjectW", 0, [&] { return win::GetObject(win::HGDIOBJ(object), size, out); });
}

// The device context is ignored: the bitmap is 32-bit whatever the context uses, and no pixel
// pointer is handed out.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  return capi::Guard("CreateCompatibleBitmap", HBITMAP(0),
                     [&] { return win::CreateDIBitmap32(width, height, 32, nullptr); });
}

HBITMAP VlCreateBitmap(int width, int height, int bitsPerPixel, void** bits) {
  return capi::Guard("VlCreateBitmap", HBITMAP(0), [&] {
    // Other depths give a null handle. It is written as win::HBITMAP{} because both returns of the
    // lambda must have one type.
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return win::HBITMAP{};
    return win::CreateDIBitmap32(width, height, bitsPerPixel, bits);
  });
}

// A null name is refused here, since View would turn it into an empty path. The module handle is
// unused because pictures come only from files.
HANDLE32 LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  return capi::Guard("LoadImageW", HANDLE32(0),
                     [&] { return name ? LoadPicture(capi::View(name), type, cx, cy, flags) : HANDLE32(0); });
}

// The widened path is a temporary that lives until LoadPicture has returned, so the view made from
// it stays valid during the call.
HANDLE32 LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  return capi::Guard("LoadImageA", HANDLE32(0),
                     [&] { return name ? LoadPicture(capi::Widen(name), type, cx, cy, flags) : HANDLE32(0); });
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return capi::Guard("CreateSolidBrush", HBRUSH(0), [&] { return win::CreateSolidBrush(color); });
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return capi::Guard("CreateRectRgn", HRGN(0), [&] { return win::CreateRectRgn(left, top, right, bottom); });
}

// The result goes into dst, which has to be an existing region; nothing is created for the caller
// here.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  return capi::Guard("CombineRgn", 0,
                     [&] { return win::CombineRgn(win::HRGN(dst), win::HRGN(a), win::HRGN(b), mode); });
}

HDC CreateCompatibleDC(HDC dc) {
  return capi::Guard("CreateCompatibleDC", HDC(0), [&] { return win::CreateCompatibleDC(win::HDC(dc)); });
}

BOOL DeleteDC(HDC dc) {
  return capi::Guard("DeleteDC", BOOL(0), [&] { return win::DeleteDC(win::HDC(dc)); });
}

// The number returned is the one to hand to RestoreDC; 0 reports failure.
int SaveDC(HDC dc) {
  return capi::Guard("SaveDC", 0, [&] { return win::SaveDC(win::HDC(dc)); });
}

BOOL RestoreDC(HDC dc, int saved) {
  return capi::Guard("RestoreDC", BOOL(0), [&] { return win::RestoreDC(win::HDC(dc), saved); });
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, ::POINT* old) {
  return capi::Guard("SetViewportOrgEx", BOOL(0), [&] {
    // The old origin goes into a local record first, so callers who don't want it may pass null.
    win::POINT p;
    const BOOL ok = win::SetViewportOrgEx(win::HDC(dc), x, y, &p);
    if (old) *old = ::POINT{p.x, p.y};
    return ok;
  });
}

int SelectClipRgn(HDC dc, HRGN region) {
  return capi::Guard("SelectClipRgn", 0, [&] { return win::SelectClipRgn(win::HDC(dc), win::HRGN(region)); });
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return capi::Guard("IntersectClipRect", 0,
                     [&] { return win::IntersectClipRect(win::HDC(dc), left, top, right, bottom); });
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  return capi::Guard("SetTextColor", COLORREF(0), [&] { return win::SetTextColor(win::HDC(dc), color); });
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  return capi::Guard("SetBkColor", COLORREF(0), [&] { return win::SetBkColor(win::HDC(dc), color); });
}

int SetBkMode(HDC dc, int mode) {
  return capi::Guard("SetBkMode", 0, [&] { return win::SetBkMode(win::HDC(dc), mode); });
}

int SetStretchBltMode(HDC dc, int mode) {
  return capi::Guard("SetStretchBltMode", 0, [&] { return win::SetStretchBltMode(win::HDC(dc), mode); });
}

int FillRect(HDC dc, const ::RECT* rect, HBRUSH brush) {
  return capi::Guard("FillRect", 0, [&] {
    // A null rectangle returns 0 before In would dereference it.
    if (!rect) return 0;
    const win::RECT r = In(*rect);
    return win::FillRect(win::HDC(dc), &r, win::HBRUSH(brush));
  });
}

// An exception gives 0xFFFFFFFF rather than 0, because 0 is the valid colour black.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  return capi::Guard("SetPixel", COLORREF(0xFFFFFFFF), [&] { return win::SetPixel(win::HDC(dc), x, y, color); });
}

// Failure has the same value as in SetPixel, so a black pixel is not mistaken for an error.
COLORREF GetPixel(HDC dc, int x, int y) {
  return capi::Guard("GetPixel", COLORREF(0xFFFFFFFF), [&] { return win::GetPixel(win::HDC(dc), x, y); });
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  return capi::Guard("BitBlt", BOOL(0),
                     [&] { return win::BitBlt(win::HDC(dst), x, y, width, height, win::HDC(src), srcX, srcY, rop); });
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop) {
  return capi::Guard("StretchBlt", BOOL(0), [&] {
    return win::StretchBlt(win::HDC(dst), x, y, width, height, win::HDC(src), srcX, srcY, srcWidth, srcHeight, rop);
  });
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                ::BLENDFUNCTION blend) {
  return capi::Guard("AlphaBlend", BOOL(0), [&] {
    // The blend record arrives by value as the C type and is copied field by field into the
    // platform's.
    win::BLENDFUNCTION b;
    b.BlendOp = blend.BlendOp;
    b.BlendFlags = blend.BlendFlags;
    b.SourceConstantAlpha = blend.SourceConstantAlpha;
    b.AlphaFormat = blend.AlphaFormat;
    return win::AlphaBlend(win::HDC(dst), x, y, width, height, win::HDC(src), srcX, srcY, srcWidth, srcHeight, b);
  });
}

HFONT CreateFontIndirectW(const ::LOGFONTW* font) {
  return capi::Guard("CreateFontIndirectW", HFONT(0), [&] {
    if (!font) return win::HFONT{};
    ::LOGFONTA a{};
    // The wide and narrow records agree up to the face name, so that part is copied as one block.
    // The copy stops there because the name arrays have elements of different sizes.
    std::memcpy(&a, font, offsetof(::LOGFONTA, lfFaceName));
    // The length is bounded by the array's 32 units, so a name without a terminator is not read
    // past its end; FontIn then cuts it to 31.
    const win::LOGFONTW f = FontIn(a, std::u16string_view(font->lfFaceName, win::StrLenW(font->lfFaceName, 32)));
    return win::CreateFontIndirectW(&f);
  });
}

HFONT CreateFontIndirectA(const ::LOGFONTA* font) {
  return capi::Guard("CreateFontIndirectA", HFONT(0), [&] {
    if (!font) return win::HFONT{};
    // The narrow name may fill its array without a zero. Copying at most 32 bytes into a string
    // adds the terminator that Widen looks for. The result is kept in a variable because FontIn
    // receives only a view of it.
    const std::u16string face = capi::Widen(std::string(font->lfFaceName, strnlen(font->lfFaceName, 32)).c_str());
    const win::LOGFONTW f = FontIn(*font, face);
    return win::CreateFontIndirectW(&f);
  });
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
  return capi::Guard("CreateFontW", HFONT(0), [&] {
    // A null face name becomes an empty view and so an empty lfFaceName.
    return MakeFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet, outPrecision,
                    clipPrecision, quality, pitchAndFamily, capi::View(faceName));
  });
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
  return capi::Guard("CreateFontA", HFONT(0), [&] {
    // The widened name is a temporary that outlives the call to MakeFont, which copies it into the
    // font record.
    return MakeFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet, outPrecision,
                    clipPrecision, quality, pitchAndFamily, capi::Widen(faceName));
  });
}

int DrawTextW(HDC dc, LPCWSTR text, int count, ::RECT* rect, UINT format) {
  return capi::Guard("DrawTextW", 0, [&] {
    // Both pointers are needed: the rectangle is read before drawing and written afterwards.
    if (!rect || !text) return 0;
    win::RECT r = In(*rect);
    // The platform works on the copy, which is then written back, so a rectangle computed under
    // DT_CALCRECT reaches the caller. An exception skips the write and leaves the caller's
    // rectangle as it was.
    const int height = win::DrawTextW(win::HDC(dc), text, count, &r, format);
    *rect = Out(r);
    return height;
  });
}

int DrawTextA(HDC dc, LPCSTR text, int count, ::RECT* rect, UINT format) {
  return capi::Guard("DrawTextA", 0, [&] {
    if (!rect || !text) return 0;
    win::RECT r = In(*rect);
    // The text stays narrow and count is passed on unchanged; unlike in TextOutA, nothing is
    // widened here.
    const int height = win::DrawTextA(win::HDC(dc), text, count, &r, format);
    *rect = Out(r);
    return height;
  });
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  // View resolves the count first, with -1 meaning up to the zero, so the helper receives the
  // exact length.
  return capi::Guard("TextOutW", BOOL(0), [&] { return TextOut(dc, x, y, capi::View(text, count)); });
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  // The widened string lives until the helper returns. Its length is counted in UTF-16 units and
  // may differ from the byte count given.
  return capi::Guard("TextOutA", BOOL(0), [&] { return TextOut(dc, x, y, capi::Widen(text, count)); });
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, ::SIZE* size) {
  // Uses the same count rule as TextOutW, so measuring and drawing with equal arguments cover the
  // same text.
  return capi::Guard("GetTextExtentPoint32W", BOOL(0), [&] { return TextExtent(dc, capi::View(text, count), size); });
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, ::SIZE* size) {
  return capi::Guard("GetTextExtentPoint32A", BOOL(0), [&] { return TextExtent(dc, capi::Widen(text, count), size); });
}

BOOL GetTextMetricsW(HDC dc, ::TEXTMETRICW* metrics) {
  return capi::Guard("GetTextMetricsW", BOOL(0), [&] {
    win::TEXTMETRICW m;
    // The metrics go into a local record and are copied only after success, so a failed call
    // leaves the caller's record untouched.
    if (!metrics || !win::GetTextMetricsW(win::HDC(dc), &m)) return BOOL(0);
    metrics->tmHeight = m.tmHeight;
    metrics->tmAscent = m.tmAscent;
    metrics->tmDescent = m.tmDescent;
    metrics->tmInternalLeading = m.tmInternalLeading;
    metrics->tmExternalLeading = m.tmExternalLeading;
    metrics->tmAveCharWidth = m.tmAveCharWidth;
    metrics->tmMaxCharWidth = m.tmMaxCharWidth;
    return BOOL(1);
  });
}

// The rectangle functions from here on compute on plain numbers and run without Guard; null
// pointers are answered before anything is read.
BOOL SetRect(::RECT* rect, int left, int top, int right, int bottom) {
  if (!rect) return win::FALSE;
  *rect = ::RECT{left, top, right, bottom};
  return win::TRUE;
}

// Touching or crossed edges count as empty: left 10 with right 10 has no width. A null pointer
// counts as empty too.
BOOL IsRectEmpty(const ::RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL IntersectRect(::RECT* out, const ::RECT* a, const ::RECT* b) {
  if (!out || !a || !b) return win::FALSE;
  // Both inputs are copied before out is written, so out may be the same rectangle as a or b. (0,
  // 0, 10, 10) and (5, 5, 20, 20) meet in (5, 5, 10, 10).
  const win::RECT ra = In(*a), rb = In(*b);
  win::RECT r;
  const BOOL ok = win::IntersectRect(&r, &ra, &rb);
  *out = Out(r);
  return ok;
}

BOOL OffsetRect(::RECT* rect, int dx, int dy) {
  if (!rect) return win::FALSE;
  // The shift is made on a copy and written back whole: (10, 10, 20, 20) moved by 5, 0 becomes
  // (15, 10, 25, 20).
  win::RECT r = In(*rect);
  const BOOL ok = win::OffsetRect(&r, dx, dy);
  *rect = Out(r);
  return ok;
}

BOOL InflateRect(::RECT* rect, int dx, int dy) {
  if (!rect) return win::FALSE;
  // The amounts apply to both sides, so the width changes by twice dx: (10, 10, 20, 20) with 2, 2
  // becomes (8, 8, 22, 22). Negative amounts shrink the rectangle.
  win::RECT r = In(*rect);
  const BOOL ok = win::InflateRect(&r, dx, dy);
  *rect = Out(r);
  return ok;
}

BOOL PtInRect(const ::RECT* rect, ::POINT point) {
  // A null rectangle contains no point.
  if (!rect) return win::FALSE;
  const win::RECT r = In(*rect);
  return win::PtInRect(&r, win::POINT{point.x, point.y});
}

}  // extern "C"
