// Device contexts: what they draw into, their viewport origin, clip region,
// selected objects, colours and modes, and the stack of saved states.
//
// Coordinates pass three stages. Logical coordinates (what drawing calls take)
// plus the viewport origin give device coordinates (what clip regions are in);
// plus the surface origin of a surface DC they give pixels of the target
// bitmap. Memory DCs have no surface origin.
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Objects.h"

namespace win::gdi {

namespace {

// The part of the target a DC may draw on, in device coordinates, before the
// DC's own clip region.
Region DeviceExtent(const DcObject& dc) {
  const BitmapObject* bmp = LookupBitmap(dc.Target());
  if (!bmp) return Region();
  Region extent(RECT{0, 0, bmp->width, bmp->height});
  if (dc.surfaceClip) extent.Intersect(*dc.surfaceClip);
  // Bitmap and surface clip are in target pixels, so they are cut first and moved to device
  // coordinates last. A 100 x 80 bitmap with surface origin (10, 20) gives the extent (-10, -20)
  // to (90, 60).
  extent.Translate(-dc.surfaceOrigin.x, -dc.surfaceOrigin.y);
  return extent;
}

// The region drawing is confined to, in device coordinates.
Region EffectiveDeviceClip(const DcObject& dc) {
  Region visible = DeviceExtent(dc);
  // The stored clip may reach beyond the target, so it is cut to the extent at each use, not when
  // it is set.
  if (dc.state.clip) visible.Intersect(*dc.state.clip);
  return visible;
}

// Keeps the selection counts of both bitmaps in step with the DC. Selecting the bitmap that is
// already selected takes one off and adds it back.
void SelectBitmap(DcObject& dc, HBITMAP bitmap) {
  if (BitmapObject* old = LookupBitmap(dc.state.bitmap)) --old->selections;
  dc.state.bitmap = bitmap;
  if (BitmapObject* now = LookupBitmap(bitmap)) ++now->selections;
}

// Takes over `clip`; null removes the clip. The result describes what remains visible, not the
// clip passed in, so a clip that lies wholly off the target reports an empty region.
int SetDeviceClip(DcObject& dc, std::unique_ptr<Region> clip) {
  dc.state.clip = std::move(clip);
  return EffectiveDeviceClip(dc).Complexity();
}

}  // namespace

// Resolves a DC to its bitmap, the offset from logical coordinates to pixels, and the clip in
// pixels. On failure `out` is left untouched.
bool GetDrawTarget(HDC handle, DrawTarget* out) {
  DcObject* dc = LookupDc(handle);
  if (!dc) return false;
  BitmapObject* bmp = LookupBitmap(dc->Target());
  if (!bmp) return false;
  out->bitmap = bmp;
  // With viewport (5, 5) and surface origin (10, 20), logical (0, 0) is pixel (15, 25).
  out->offset = POINT{dc->state.viewport.x + dc->surfaceOrigin.x, dc->state.viewport.y + dc->surfaceOrigin.y};
  out->clip = EffectiveDeviceClip(*dc);
  // The clip is already in device coordinates, so only the surface origin is added; adding the
  // viewport too would shift it twice.
  out->clip.Translate(dc->surfaceOrigin.x, dc->surfaceOrigin.y);
  return true;
}

}  // namespace win::gdi

namespace win {

using namespace gdi;

void gdi::EnterChildArea(HDC dc, int left, int top, int width, int height) {
  POINT o;
  GetViewportOrgEx(dc, &o);
  // Clip regions do not follow the viewport, so the corner is worked out in device coordinates:
  // origin (10, 10) and left/top (5, 5) give (15, 15). The same point becomes the new origin
  // below.
  const POINT p{o.x + left, o.y + top};
  const OwnedRgn area(CreateRectRgn(p.x, p.y, p.x + width, p.y + height));
  const OwnedRgn current(CreateRectRgn(0, 0, 0, 0));
  // The call serves as a test for an existing clip: only then is there something to narrow,
  // otherwise the area itself becomes the clip.
  if (GetClipRgn(dc, current.get()) > 0)
    ExtSelectClipRgn(dc, area.get(), RGN_AND);
  else
    SelectClipRgn(dc, area.get());
  SetViewportOrgEx(dc, p.x, p.y, nullptr);
}

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<DcObject>(true);
  dc->state.brush = StockBrush();
  // Goes through SelectBitmap so that the stock bitmap's selection count includes this DC.
  SelectBitmap(*dc, StockBitmap());
  return HDC(RegisterObject(std::move(dc)).Id());
}

HDC CreateSurfaceDC(HBITMAP surface, POINT origin, HRGN clip) {
  if (!LookupBitmap(surface)) return 0;
  auto dc = std::make_unique<DcObject>(false);
  dc->surface = surface;
  dc->surfaceOrigin = origin;
  // The region is copied, so later changes to the caller's region do not reach the DC. It is read
  // as target pixels, since DeviceExtent applies it before subtracting the surface origin.
  if (RegionObject* rgn = LookupRegion(clip)) dc->surfaceClip = std::make_unique<Region>(rgn->region);
  dc->state.brush = StockBrush();
  return HDC(RegisterObject(std::move(dc)).Id());
}

BOOL DeleteDC(HDC dc) {
  if (!LookupDc(dc)) return FALSE;
  ReleaseObject(TableKey(dc));
  return TRUE;
}

// Returns the handle that was selected before, so the caller can put it back; regions are the
// exception.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ obj) {
  DcObject* dc = LookupDc(handle);
  GdiObject* object = LookupObject(obj);
  if (!dc || !object) return 0;
  switch (object->type) {
    case OBJ_BITMAP: {
      // Only memory DCs change their bitmap; a surface DC stays on the surface it was created
      // with.
      if (!dc->Memory()) return 0;
      HBITMAP old = dc->state.bitmap;
      SelectBitmap(*dc, HBITMAP(obj));
      return old;
    }
    case OBJ_BRUSH: {
      HBRUSH old = dc->state.brush;
      dc->state.brush = HBRUSH(obj);
      return old;
    }
    case OBJ_FONT: {
      HFONT old = dc->state.font;
      dc->state.font = HFONT(obj);
      return old;
    }
    case OBJ_REGION: return HGDIOBJ(SelectClipRgn(handle, HRGN(obj)));  // the region's complexity, as the platform does
    default: return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
  DcObject* dc = LookupDc(handle);
  if (!dc) return 0;
  switch (type) {
    case OBJ_BITMAP: return dc->Target();
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    default: return 0;
  }
}

BOOL SetViewportOrgEx(HDC handle, int x, int y, POINT* old) {
  DcObject* dc = LookupDc(handle);
  if (!dc) return FALSE;
  if (old) *old = dc->state.viewport;
  // The clip does not move with the origin, because it is stored in device coordinates.
  dc->state.viewport = POINT{x, y};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC handle, POINT* out) {
  DcObject* dc = LookupDc(handle);
  if (!dc || !out) return FALSE;
  *out = dc->state.viewport;
  return TRUE;
}

BOOL OffsetViewportOrgEx(HDC handle, int dx, int dy, POINT* old) {
  DcObject* dc = LookupDc(handle);
  if (!dc) return FALSE;
  if (old) *old = dc->state.viewport;
  dc->state.viewport.x += dx;
  dc->state.viewport.y += dy;
  return TRUE;
}

int SelectClipRgn(HDC dc, HRGN rgn) { return ExtSelectClipRgn(dc, rgn, RGN_COPY); }

// Combines a region in device coordinates with the DC's clip. The work is done on a copy, so a
// call that returns ERROR leaves the old clip in place.
int ExtSelectClipRgn(HDC handle, HRGN rgn, int mode) {
  DcObject* dc = LookupDc(handle);
  if (!dc) return ERROR;
  RegionObject* given = LookupRegion(rgn);
  if (!given) {
    // Only RGN_COPY may name no region: it removes the clip.
    if (rgn != 0 || mode != RGN_COPY) return ERROR;
    return SetDeviceClip(*dc, nullptr);
  }
  if (mode == RGN_COPY) return SetDeviceClip(*dc, std::make_unique<Region>(given->region));

  // Without a clip the whole device counts as the current clip.
  auto current = std::make_unique<Region>(dc->state.clip ? *dc->state.clip : DeviceExtent(*dc));
  pixman_region32_t* a = current->get();
  pixman_region32_t* b = given->region.get();
  switch (mode) {
    case RGN_AND: pixman_region32_intersect(a, a, b); break;
    case RGN_OR: pixman_region32_union(a, a, b); break;
    case RGN_DIFF: pixman_region32_subtract(a, a, b); break;
    case RGN_XOR: {
      Region both;
      // The overlap must be taken before the union overwrites `a`. Columns 0-10 and 5-15 overlap
      // in 5-10, their union is 0-15, and the result is 0-5 and 10-15.
      pixman_region32_intersect(both.get(), a, b);
      pixman_region32_union(a, a, b);
      pixman_region32_subtract(a, a, both.get());
      break;
    }
    default: return ERROR;
  }
  return SetDeviceClip(*dc, std::move(current));
}

// Returns -1 for a bad handle, 0 when the DC has no clip (`rgn` is then unchanged), and 1 after
// copying the clip. It is the stored clip in device coordinates, not cut to the target.
int GetClipRgn(HDC handle, HRGN rgn) {
  DcObject* dc = LookupDc(handle);
  RegionObject* out = LookupRegion(rgn);
  if (!dc || !out) return -1;
  if (!dc->state.clip) return 0;
  out->region = *dc->state.clip;
  return 1;
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  DcObject* dc = LookupDc(handle);
  if (!dc) return ERROR;
  // The rectangle is logical, unlike the regions above: with viewport x = 10, columns 0-50 become
  // device columns 10-60.
  RECT device{left + dc->state.viewport.x, top + dc->state.viewport.y, right + dc->state.viewport.x,
              bottom + dc->state.viewport.y};
  auto clip = std::make_unique<Region>(dc->state.clip ? *dc->state.clip : DeviceExtent(*dc));
  clip->IntersectRect(device);
  return SetDeviceClip(*dc, std::move(clip));
}

int GetClipBox(HDC handle, RECT* out) {
  DcObject* dc = LookupDc(handle);
  if (!dc || !out) return ERROR;
  Region visible = EffectiveDeviceClip(*dc);
  *out = visible.Extents();
  // The box is handed back in logical coordinates; an empty one is not shifted.
  if (!visible.Empty()) OffsetRect(out, -dc->state.viewport.x, -dc->state.viewport.y);
  return visible.Complexity();
}

int SaveDC(HDC handle) {
  DcObject* dc = LookupDc(handle);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  // The new depth doubles as the level to pass to RestoreDC, so the first save returns 1 and 0 is
  // free to mean failure.
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved) {
  DcObject* dc = LookupDc(handle);
  if (!dc) return FALSE;
  int depth = int(dc->saved.size());
  // With three saves, -1 gives index 2, while 1 and -3 both give index 0. A level of 0 gives -1
  // and is refused.
  int index = saved < 0 ? depth + saved : saved - 1;  // -1: the last save
  if (index < 0 || index >= depth) return FALSE;
  DcState restored = std::move(dc->saved[std::size_t(index)]);
  // Drops the restored entry and every later save, so a level can be restored only once.
  dc->saved.resize(std::size_t(index));
  if (dc->Memory()) {
    // A bitmap deleted since the save cannot come back: the stock one stands in.
    HBITMAP bitmap = LookupBitmap(restored.bitmap) ? restored.bitmap : StockBitmap();
    restored.bitmap = dc->state.bitmap;  // keeps the selection count balanced below
    dc->state = std::move(restored);
    // SelectBitmap reads the outgoing bitmap from the state, which is why the state moved in just
    // above still names it.
    SelectBitmap(*dc, bitmap);
  } else {
    dc->state = std::move(restored);
  }
  return TRUE;
}

SIZE GetSurfaceSize(HDC handle) {
  DcObject* dc = LookupDc(handle);
  const BitmapObject* bmp = dc ? LookupBitmap(dc->Target()) : nullptr;
  return bmp ? SIZE{bmp->width, bmp->height} : SIZE{};
}

HBITMAP GetTargetBitmap(HDC handle) {
  DcObject* dc = LookupDc(handle);
  return dc ? dc->Target() : 0;
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
  DcObject* dc = LookupDc(handle);
  // A COLORREF from RGB has a zero top byte, so this value cannot be mistaken for a colour.
  if (!dc) return 0xFFFFFFFF;
  COLORREF old = dc->state.textColor;
  dc->state.textColor = color;
  return old;
}

COLORREF GetTextColor(HDC handle) {
  DcObject* dc = LookupDc(handle);
  return dc ? dc->state.textColor : 0;
}

COLORREF SetBkColor(HDC handle, COLORREF color) {
  DcObject* dc = LookupDc(handle);
  if (!dc) return 0xFFFFFFFF;
  COLORREF old = dc->state.bkColor;
  dc->state.bkColor = color;
  return old;
}

COLORREF GetBkColor(HDC handle) {
  DcObject* dc = LookupDc(handle);
  return dc ? dc->state.bkColor : 0;
}

int SetBkMode(HDC handle, int mode) {
  DcObject* dc = LookupDc(handle);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->state.bkMode;
  dc->state.bkMode = mode;
  return old;
}

int GetBkMode(HDC handle) {
  DcObject* dc = LookupDc(handle);
  return dc ? dc->state.bkMode : 0;
}

int SetStretchBltMode(HDC handle, int mode) {
  DcObject* dc = LookupDc(handle);
  // Other modes are refused and leave the state as it was. HALFTONE makes stretched transfers
  // filter bilinearly, COLORONCOLOR takes the nearest pixel.
  if (!dc || (mode != COLORONCOLOR && mode != HALFTONE)) return 0;
  int old = dc->state.stretchMode;
  dc->state.stretchMode = mode;
  return old;
}

}  // namespace win
