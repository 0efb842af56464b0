#pragma once
// Internal view of the drawing core, for the parts of gdi that draw (blits,
// fills, text): the handle table, the objects behind the handles and the
// drawing target of a device context.
//
// Every object derives from GdiObject and is owned by the handle table; its
// destructor runs when the handle is deleted. Other object kinds (fonts) are
// registered by subclassing GdiObject and calling RegisterObject.
//
// All of this is driven from the GUI thread; nothing here takes a lock.
#include "platform/gdi/Gdi.h"

#include <pixman.h>

#include <functional>
#include <memory>
#include <vector>

namespace win::gdi {

// ---- regions ----------------------------------------------------------------

// Value wrapper of a pixman region (sorted y-x bands of rectangles).
class Region {
 public:
  Region() { pixman_region32_init(&m_region); }
  explicit Region(const RECT& r);
  Region(const Region& other);
  Region& operator=(const Region& other);
  ~Region() { pixman_region32_fini(&m_region); }

  pixman_region32_t* get() { return &m_region; }
  const pixman_region32_t* get() const { return &m_region; }
  bool Empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&m_region)); }
  void Translate(int dx, int dy) { pixman_region32_translate(&m_region, dx, dy); }
  void Intersect(const Region& other);
  void IntersectRect(const RECT& r);
  RECT Extents() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;

 private:
  pixman_region32_t m_region;
};

// ---- pixman images -------------------------------------------------------------

struct UnrefImage {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
// A reference to a pixman image, given back when it goes.
using PixmanImage = std::unique_ptr<pixman_image_t, UnrefImage>;

// ---- objects ------------------------------------------------------------------

struct GdiObject {
  explicit GdiObject(DWORD type) : type(type) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  // GetObject for this kind; returns the bytes written, 0 when not supported.
  virtual int Describe(int /*size*/, void* /*out*/) const { return 0; }
  // DeleteObject asks first; a selected bitmap refuses.
  virtual bool CanDelete() const { return true; }

  const DWORD type;
  bool stock = false;  // stock objects are never deleted nor counted
};

// The grey palette of 8-bit bitmaps, for pixman images over them.
const pixman_indexed_t* GreyPalette();

struct BitmapObject final : GdiObject {
  BitmapObject(int width, int height, int bpp, int stride, BYTE* bits);
  ~BitmapObject() override;
  int Describe(int size, void* out) const override;
  bool CanDelete() const override { return selections == 0; }

  BYTE* Row(int y) const { return bits + std::ptrdiff_t(y) * stride; }
  pixman_format_code_t Format() const;
  // A new pixman image over the bitmap's pixels, or null for an empty bitmap.
  PixmanImage NewImage() const;

  const int width;
  const int height;
  const int bpp;
  const int stride;
  BYTE* const bits;
  int selections = 0;  // device contexts that draw into it
  // Frees `bits` when someone else allocated them; empty: they came from malloc.
  std::function<void()> freeBits;
};

struct BrushObject final : GdiObject {
  BrushObject(COLORREF color, BYTE alpha, bool premultiplied)
      : GdiObject(OBJ_BRUSH), color(color), alpha(alpha), premultiplied(premultiplied) {}
  COLORREF color;
  BYTE alpha;          // 255 for ordinary brushes
  bool premultiplied;  // CreateSolidBrushAlpha: colour scaled by alpha on fill
};

struct RegionObject final : GdiObject {
  RegionObject() : GdiObject(OBJ_REGION) {}
  Region region;
};

// Everything SaveDC saves.
struct DcState {
  POINT viewport{};
  std::unique_ptr<Region> clip;  // device coordinates; null: no clip
  HBITMAP bitmap = 0;            // memory DCs only
  HBRUSH brush = 0;
  HFONT font = 0;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int stretchMode = COLORONCOLOR;

  DcState() = default;
  DcState(const DcState& other);
  DcState& operator=(const DcState& other);
};

struct DcObject final : GdiObject {
  explicit DcObject(bool memory) : GdiObject(memory ? OBJ_MEMDC : OBJ_DC) {}
  ~DcObject() override;

  bool Memory() const { return type == OBJ_MEMDC; }
  HBITMAP Target() const { return Memory() ? state.bitmap : surface; }

  HBITMAP surface = 0;                  // surface DCs: the window's pixels (not owned)
  POINT surfaceOrigin{};                // surface DCs: added to every device coordinate
  std::unique_ptr<Region> surfaceClip;  // surface DCs: in surface pixels; null: none
  DcState state;
  std::vector<DcState> saved;
};

// Puts an object into the table and returns its new handle.
HGDIOBJ RegisterObject(std::unique_ptr<GdiObject> object);
// Device contexts live in the same table as the drawing objects.
inline HGDIOBJ TableKey(HDC dc) { return HGDIOBJ(HANDLE32(dc)); }
// Removes a handle from the table and destroys its object.
void ReleaseObject(HGDIOBJ handle);
// The object behind a handle, or null when the handle is not valid.
GdiObject* LookupObject(HGDIOBJ handle);
// The object behind a handle when it has the given type (OBJ_DC accepts both
// kinds of device context), else null.
GdiObject* LookupObject(HGDIOBJ handle, DWORD type);

BitmapObject* LookupBitmap(HBITMAP handle);

// A 32-bit bitmap over pixels that someone else allocated (rows of width * 4
// bytes); `freeBits` runs when the bitmap is deleted. 0 for a bad size, and
// then the pixels stay the caller's.
HBITMAP CreateBitmapOver(int width, int height, BYTE* bits, std::function<void()> freeBits);
DcObject* LookupDc(HDC handle);
RegionObject* LookupRegion(HRGN handle);
BrushObject* LookupBrush(HBRUSH handle);

// The stock 1 x 1 bitmap of new memory DCs and the stock white brush.
HBITMAP StockBitmap();
HBRUSH StockBrush();

// ---- drawing target -------------------------------------------------------------

// Where a DC's output lands, resolved for one drawing call.
struct DrawTarget {
  BitmapObject* bitmap = nullptr;  // the pixels (never null when valid)
  POINT offset{};                  // logical to surface pixels: viewport plus surface origin
  Region clip;                     // in surface pixels, inside the bitmap's bounds
};

// Fills `out` for a DC; false when the DC is not valid or draws nowhere.
bool GetDrawTarget(HDC dc, DrawTarget* out);

}  // namespace win::gdi
