#pragma once
// Pixels and drawing: bitmaps, device contexts, brushes, regions and blits.
//
// Every object lives behind a 32-bit handle. A device context draws into a
// target surface: for a memory DC the bitmap selected into it (a 1 x 1 stock
// bitmap until one is selected), for a window DC the window's surface (created
// by the window system through CreateSurfaceDC). Bitmaps are device-independent:
// rows top to bottom, 24-bit pixels blue, green, red; 32-bit pixels blue, green,
// red, alpha; 8-bit pixels index a 256-entry grey palette.
//
// Coordinates given to drawing calls are logical: the DC's viewport origin is
// added, then the result is clipped to the surface and to the DC's clip region
// (which is in device coordinates, like Windows).
#include "platform/base/Types.h"

#include <cstddef>

namespace win {

// ---- objects -------------------------------------------------------------

enum : int { OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_FONT = 6, OBJ_BITMAP = 7, OBJ_REGION = 8, OBJ_MEMDC = 10 };

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;  // bytes per row
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;  // first (top) row
};

// Creates a zero-filled top-down bitmap of 8, 24 or 32 bits per pixel; 0 on a
// size that is negative or too large to allocate. A 0 x 0 bitmap is valid.
HBITMAP CreateDIBitmap32(int width, int height, int bitsPerPixel, void** bits = nullptr);
// Row access to a bitmap's pixels; nullptr for a handle that is not a bitmap.
BYTE* BitmapRow(HBITMAP bmp, int y);

// Kind of object behind a handle (OBJ_*), 0 when the handle is not valid.
DWORD GetObjectType(HGDIOBJ obj);
// Device contexts are in the same table: OBJ_DC or OBJ_MEMDC.
inline DWORD GetObjectType(HDC dc) { return GetObjectType(HGDIOBJ(HANDLE32(dc))); }
// For a bitmap fills a BITMAP record; returns the bytes written, 0 on failure.
int GetObject(HGDIOBJ obj, int size, void* out);
// Deletes a bitmap, brush, region or font. A bitmap selected into a DC is not
// deleted (FALSE), as on Windows.
BOOL DeleteObject(HGDIOBJ obj);

// ---- brushes ---------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF color);
// A brush that fills 32-bit targets with the colour premultiplied by `alpha`
// and alpha set to `alpha`; on other targets it fills like a solid brush.
HBRUSH CreateSolidBrushAlpha(COLORREF color, BYTE alpha);

// ---- device contexts -----------------------------------------------------

// A memory DC; the argument is ignored (memory DCs are all alike here).
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Selects a bitmap, brush, font or region (a region selects a copy as clip)
// and returns the object previously selected of that kind (for a region: the
// region complexity). 0 on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// Surface DCs are how the window system gives a window's pixels to painters:
// the DC draws into `surface` (a 32-bit bitmap it does not own), with `origin`
// added to every coordinate and output clipped to `clip` (device coordinates on
// the surface; 0 for no clip). Deleted with DeleteDC.
HDC CreateSurfaceDC(HBITMAP surface, POINT origin, HRGN clip);

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* out);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);

enum : int { ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// Clip regions are in device coordinates. SelectClipRgn(dc, 0) removes the clip.
int SelectClipRgn(HDC dc, HRGN rgn);
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
// Copies the DC's clip region into `rgn`: 1 when there is one, 0 when none, -1 on error.
int GetClipRgn(HDC dc, HRGN rgn);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);  // logical coordinates
int GetClipBox(HDC dc, RECT* out);                                        // logical coordinates

// Saves viewport origin, clip, selected objects, colours and modes; RestoreDC
// with -1 restores the last save. A stack, as on Windows.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);

// RAII guard: restores everything SaveDC saved when it goes out of scope.
class DcStateGuard {
 public:
  explicit DcStateGuard(HDC dc) : m_dc(dc), m_saved(SaveDC(dc)) {}
  ~DcStateGuard() { RestoreDC(m_dc, m_saved); }
  DcStateGuard(const DcStateGuard&) = delete;
  DcStateGuard& operator=(const DcStateGuard&) = delete;

 private:
  HDC m_dc;
  int m_saved;
};

// Size in pixels of the DC's target surface.
SIZE GetSurfaceSize(HDC dc);
// The bitmap a DC draws into (its selected bitmap or its surface).
HBITMAP GetTargetBitmap(HDC dc);

// ---- colours and modes -----------------------------------------------------

enum : int { TRANSPARENT = 1, OPAQUE = 2 };
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

// ---- drawing ---------------------------------------------------------------

// Fills with the brush's colour; on 32-bit targets alpha is set to 255 unless
// the brush colour came from CreateSolidBrushAlpha (premultiplied fill).
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);  // 0xFFFFFFFF outside the surface or clip

enum : DWORD { SRCCOPY = 0x00CC0020, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062 };

// SRCCOPY between two 32-bit surfaces copies all four bytes; into a 24-bit
// surface the alpha byte is dropped; from a 24-bit or 8-bit source into a
// 32-bit target alpha becomes 255.
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
// Nearest-neighbour (COLORONCOLOR) or bilinear (HALFTONE) scaling, SRCCOPY only.
// A negative width or height mirrors: the span runs from x + w to x.
enum : int { COLORONCOLOR = 3, HALFTONE = 4 };
int SetStretchBltMode(HDC dc, int mode);
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);

// ---- alpha blending --------------------------------------------------------

enum : BYTE { AC_SRC_OVER = 0x00, AC_SRC_ALPHA = 0x01 };
struct BLENDFUNCTION {
  BYTE BlendOp = AC_SRC_OVER;
  BYTE BlendFlags = 0;
  BYTE SourceConstantAlpha = 255;
  BYTE AlphaFormat = 0;
};

// Premultiplied source-over with a constant alpha k = SourceConstantAlpha/255:
// with AC_SRC_ALPHA (32-bit source) each destination channel d, alpha included,
// becomes s*k + d*(1 - a*k/255); without, each colour becomes s*k + d*(1 - k).
// Source and destination sizes may differ (the source is then stretched).
// FALSE for empty or negative sizes or a source rectangle outside the source
// surface. pixman rounds where the formula truncates (with a constant alpha
// below 255 it rounds twice, so results may differ from the formula by 2).
BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend);

// ---- regions (sorted bands of rectangles, held by pixman) ----------------

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// A region that is the union of `count` rectangles, built in one step.
HRGN CreateRegionFromRects(const RECT* rects, std::size_t count);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, RECT* out);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
// The region's rectangles in band order; returns how many there are and copies
// at most `capacity` of them.
std::size_t GetRegionRects(HRGN rgn, RECT* out, std::size_t capacity);

// ---- rectangles --------------------------------------------------------------

BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL IsRectEmpty(const RECT* r);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
BOOL PtInRect(const RECT* r, POINT p);

// Number of live objects of each kind, for leak tests (OBJ_DC counts memory
// DCs too; stock objects are not counted).
std::size_t LiveGdiObjects(DWORD type);

}  // namespace win
