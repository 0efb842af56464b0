// Regions: sets of pixels kept by pixman as y-x sorted bands of rectangles.
#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <vector>

namespace win {

using namespace gdi;

namespace {

// Creates, combines and queries the regions behind HRGN handles. The creating functions wrap a
// pixman region in a RegionObject and give it to the handle table; the others find it again
// through LookupRegion. CombineRgn, OffsetRgn and GetRgnBox answer with the region's complexity,
// or ERROR for a bad handle. Rectangles given by the caller are first put in order, so (10, 0, 5,
// 8) counts as (5, 0, 10, 8) rather than as empty.
RECT Normalized(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto object = std::make_unique<RegionObject>();
  object->region = Region(Normalized(left, top, right, bottom));
  return HRGN(RegisterObject(std::move(object)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return 0;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRegionFromRects(const RECT* rects, std::size_t count) {
  if (!rects && count > 0) return 0;
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    RECT r = Normalized(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    // Boxes without area are left out, so a list of nothing else gives an empty region, not a
    // failure.
    if (r.right > r.left && r.bottom > r.top) boxes.push_back(pixman_box32_t{r.left, r.top, r.right, r.bottom});
  }
  auto object = std::make_unique<RegionObject>();
  // pixman sorts, splits and merges arbitrary (overlapping) boxes into bands.
  pixman_region32_fini(object->region.get());
  // The object's own region was finalised just above, so on failure it is initialised again as
  // empty; its destructor needs a valid region.
  if (!pixman_region32_init_rects(object->region.get(), boxes.data(), int(boxes.size())))
    pixman_region32_init(object->region.get());
  return HRGN(RegisterObject(std::move(object)));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  RegionObject* out = LookupRegion(dst);
  RegionObject* ra = LookupRegion(a);
  if (!out || !ra) return ERROR;
  // Copying ignores `b`, which may then be an invalid handle.
  if (mode == RGN_COPY) {
    out->region = ra->region;
    return out->region.Complexity();
  }
  RegionObject* rb = LookupRegion(b);
  if (!rb) return ERROR;
  // Working in a separate region lets `dst` be the same handle as `a` or `b`, and leaves it
  // untouched when the mode is unknown.
  Region result;
  pixman_region32_t* pa = ra->region.get();
  pixman_region32_t* pb = rb->region.get();
  switch (mode) {
    case RGN_AND: pixman_region32_intersect(result.get(), pa, pb); break;
    case RGN_OR: pixman_region32_union(result.get(), pa, pb); break;
    case RGN_DIFF: pixman_region32_subtract(result.get(), pa, pb); break;
    // Union minus intersection: spans 0..10 and 5..15 unite to 0..15, lose 5..10 and leave 0..5
    // and 10..15.
    case RGN_XOR: {
      Region both;
      pixman_region32_intersect(both.get(), pa, pb);
      pixman_region32_union(result.get(), pa, pb);
      pixman_region32_subtract(result.get(), result.get(), both.get());
      break;
    }
    default: return ERROR;
  }
  out->region = result;
  return out->region.Complexity();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  RegionObject* object = LookupRegion(rgn);
  if (!object) return ERROR;
  object->region.Translate(dx, dy);
  return object->region.Complexity();
}

int GetRgnBox(HRGN rgn, RECT* out) {
  RegionObject* object = LookupRegion(rgn);
  if (!object || !out) return ERROR;
  *out = object->region.Extents();
  return object->region.Complexity();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  RegionObject* object = LookupRegion(rgn);
  if (!object) return FALSE;
  return pixman_region32_contains_point(object->region.get(), x, y, nullptr) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
  RegionObject* object = LookupRegion(rgn);
  if (!object || !rect) return FALSE;
  RECT r = Normalized(rect->left, rect->top, rect->right, rect->bottom);
  if (r.right == r.left || r.bottom == r.top) return FALSE;
  pixman_box32_t box{r.left, r.top, r.right, r.bottom};
  // Partial overlap is enough; the rectangle need not lie wholly inside.
  return pixman_region32_contains_rectangle(object->region.get(), &box) != PIXMAN_REGION_OUT ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  RegionObject* ra = LookupRegion(a);
  RegionObject* rb = LookupRegion(b);
  if (!ra || !rb) return FALSE;
  return pixman_region32_equal(ra->region.get(), rb->region.get()) ? TRUE : FALSE;
}

// Replaces the contents in place, so the handle stays the same.
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  RegionObject* object = LookupRegion(rgn);
  if (!object) return FALSE;
  object->region = Region(Normalized(left, top, right, bottom));
  return TRUE;
}

// Returns the full number of rectangles even when fewer fit, so a call with a null `out` tells the
// capacity needed.
std::size_t GetRegionRects(HRGN rgn, RECT* out, std::size_t capacity) {
  RegionObject* object = LookupRegion(rgn);
  if (!object) return 0;
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(object->region.get(), &n);
  for (int i = 0; i < n && std::size_t(i) < capacity && out; ++i)
    out[i] = RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2};
  return std::size_t(n);
}

}  // namespace win
