// The handle table and the objects behind the handles: bitmaps, brushes,
// regions and device contexts.
#include "platform/gdi/GdiObjects.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace win::gdi {

namespace {

// Handles are small integers that are not reused until the counter wraps, so
// a stale handle is very unlikely to name a new object.
struct HandleTable {
  // The map is the only owner of each object. Raw pointers handed out by LookupObject survive
  // rehashing, because the objects sit on the heap, but they dangle once the entry is released.
  std::unordered_map<HGDIOBJ, std::unique_ptr<GdiObject>> objects;
  // Starting at 0x100 keeps 0 free to mean "no handle".
  HANDLE32 next = 0x100;
};

// The table is created on first use and never destroyed, so handles can still be looked up or
// released while other statics are being torn down at exit.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // lives as long as the process
  return *table;
}

// The largest pixel buffer a bitmap may have; larger sizes fail cleanly
// instead of exhausting memory.
constexpr std::size_t kMaxBitmapBytes = std::size_t(1) << 30;

}  // namespace

// 8-bit bitmaps index a grey palette. Converting colour to it goes through
// pixman's 15-bit luminance, which `ent` maps back to 0..255.
const pixman_indexed_t* GreyPalette() {
  // Built once and never freed: a pixman image keeps only the pointer to its palette, so the
  // palette must outlive every 8-bit image.
  static const pixman_indexed_t* palette = [] {
    auto* p = new pixman_indexed_t{};
    p->color = FALSE;
    // Entry i is opaque grey with i in all three channels, e.g. 0x80 gives 0xFF808080.
    for (int i = 0; i < 256; ++i) p->rgba[i] = 0xFF000000u | (std::uint32_t(i) * 0x010101u);
    // Dropping the low 7 bits takes 15-bit luminance to 8 bits: 16384 becomes 128 and 32767
    // becomes 255.
    for (int y = 0; y < 32768; ++y) p->ent[y] = pixman_index_type(y >> 7 > 255 ? 255 : y >> 7);
    return p;
  }();
  return palette;
}

// ---- Region ---------------------------------------------------------------------

Region::Region(const RECT& r) {
  // An inverted rectangle must not reach pixman: a width of 5 - 10 would wrap to 4294967291 as
  // unsigned. It becomes an empty region instead.
  if (r.right > r.left && r.bottom > r.top)
    pixman_region32_init_rect(&m_region, r.left, r.top, unsigned(r.right - r.left), unsigned(r.bottom - r.top));
  else
    pixman_region32_init(&m_region);
}

Region::Region(const Region& other) {
  // The copy reads and may free the destination's old data, so the destination has to be
  // initialised first.
  pixman_region32_init(&m_region);
  pixman_region32_copy(&m_region, const_cast<pixman_region32_t*>(&other.m_region));
}

Region& Region::operator=(const Region& other) {
  if (this != &other) pixman_region32_copy(&m_region, const_cast<pixman_region32_t*>(&other.m_region));
  return *this;
}

void Region::Intersect(const Region& other) {
  pixman_region32_intersect(&m_region, &m_region, const_cast<pixman_region32_t*>(&other.m_region));
}

void Region::IntersectRect(const RECT& r) {
  // Same guard as in the constructor: an empty or inverted rectangle leaves nothing, and its
  // negative size must not wrap.
  if (r.right <= r.left || r.bottom <= r.top) {
    pixman_region32_clear(&m_region);
    return;
  }
  pixman_region32_intersect_rect(&m_region, &m_region, r.left, r.top, unsigned(r.right - r.left),
                                 unsigned(r.bottom - r.top));
}

RECT Region::Extents() const {
  // An empty region reports the all-zero rectangle.
  if (Empty()) return RECT{};
  const pixman_box32_t* box = pixman_region32_extents(const_cast<pixman_region32_t*>(&m_region));
  return RECT{box->x1, box->y1, box->x2, box->y2};
}

int Region::Complexity() const {
  // Judged by the number of rectangles in the bands, so an L shape, which needs two, is already
  // COMPLEXREGION.
  int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&m_region));
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ---- BitmapObject --------------------------------------------------------------

BitmapObject::BitmapObject(int width, int height, int bpp, int stride, BYTE* bits)
    : GdiObject(OBJ_BITMAP), width(width), height(height), bpp(bpp), stride(stride), bits(bits) {}

BitmapObject::~BitmapObject() {
  // Exactly one of the two ways gives the pixels back. A zero-size bitmap has null bits, which
  // std::free accepts.
  if (freeBits)
    freeBits();
  else
    std::free(bits);
}

int BitmapObject::Describe(int size, void* out) const {
  // A null buffer asks for the size needed; a buffer that is too small gets nothing written and 0
  // returned.
  if (!out) return int(sizeof(BITMAP));
  if (size < int(sizeof(BITMAP))) return 0;
  BITMAP bm;
  bm.bmWidth = width;
  bm.bmHeight = height;
  bm.bmWidthBytes = stride;
  bm.bmBitsPixel = WORD(bpp);
  bm.bmBits = bits;
  // Copying from a local structure means that the caller's buffer needs no particular alignment.
  std::memcpy(out, &bm, sizeof bm);
  return int(sizeof bm);
}

// The default case stands for 32 bits: the two creating functions below let through only 8, 24 and
// 32.
pixman_format_code_t BitmapObject::Format() const {
  switch (bpp) {
    case 8: return PIXMAN_g8;
    case 24: return PIXMAN_r8g8b8;
    default: return PIXMAN_a8r8g8b8;
  }
}

PixmanImage BitmapObject::NewImage() const {
  if (width <= 0 || height <= 0) return nullptr;
  // The image borrows the pixels and does not free them, so it must not be used after the bitmap
  // is deleted.
  PixmanImage image(pixman_image_create_bits(Format(), width, height, reinterpret_cast<std::uint32_t*>(bits), stride));
  if (image && bpp == 8) pixman_image_set_indexed(image.get(), GreyPalette());
  return image;
}

// ---- DcState and DcObject --------------------------------------------------------

DcState::DcState(const DcState& other) { *this = other; }

// The clip is copied deeply, so a saved state and the current one can change independently. The
// bitmap handle is copied as a plain number; no selection count is touched here.
DcState& DcState::operator=(const DcState& other) {
  if (this == &other) return *this;
  viewport = other.viewport;
  clip = other.clip ? std::make_unique<Region>(*other.clip) : nullptr;
  bitmap = other.bitmap;
  brush = other.brush;
  font = other.font;
  textColor = other.textColor;
  bkColor = other.bkColor;
  bkMode = other.bkMode;
  stretchMode = other.stretchMode;
  return *this;
}

// Gives back the selection of a memory DC, without which CanDelete would keep refusing the bitmap.
// The lookup goes by handle and skips a bitmap that is no longer in the table.
DcObject::~DcObject() {
  // Saved states hold no selection count: only the current bitmap is counted.
  if (Memory())
    if (BitmapObject* bmp = LookupBitmap(state.bitmap)) --bmp->selections;
}

// ---- table ------------------------------------------------------------------------

HGDIOBJ RegisterObject(std::unique_ptr<GdiObject> object) {
  HandleTable& table = Table();
  HGDIOBJ handle;
  // After the counter wraps it starts again at 0x100, and the loop steps over handles that are
  // still in use.
  do {
    handle = HGDIOBJ(table.next++);
    if (table.next == 0) table.next = 0x100;
  } while (handle == 0 || table.objects.count(handle));
  table.objects.emplace(handle, std::move(object));
  return handle;
}

// The extracted node owns the object and destroys it on return; an unknown handle yields an empty
// node and nothing happens. Neither the stock flag nor CanDelete is checked here, that is up to
// the caller.
void ReleaseObject(HGDIOBJ handle) {
  // The object leaves the table before its destructor runs, so a destructor
  // may look other handles up.
  auto node = Table().objects.extract(handle);
}

GdiObject* LookupObject(HGDIOBJ handle) {
  if (handle == 0) return nullptr;
  auto& objects = Table().objects;
  auto it = objects.find(handle);
  return it == objects.end() ? nullptr : it->second.get();
}

GdiObject* LookupObject(HGDIOBJ handle, DWORD type) {
  GdiObject* object = LookupObject(handle);
  if (!object) return nullptr;
  if (object->type == type) return object;
  // The widening goes one way: asking for OBJ_DC finds memory DCs too, while asking for OBJ_MEMDC
  // does not find surface DCs.
  if (type == OBJ_DC && object->type == OBJ_MEMDC) return object;
  return nullptr;
}

// The unchecked casts here and below rely on the type tag matching the class: whatever registers
// as OBJ_BITMAP must be a BitmapObject.
BitmapObject* LookupBitmap(HBITMAP handle) { return static_cast<BitmapObject*>(LookupObject(handle, OBJ_BITMAP)); }
DcObject* LookupDc(HDC handle) { return static_cast<DcObject*>(LookupObject(TableKey(handle), OBJ_DC)); }
RegionObject* LookupRegion(HRGN handle) { return static_cast<RegionObject*>(LookupObject(handle, OBJ_REGION)); }
BrushObject* LookupBrush(HBRUSH handle) { return static_cast<BrushObject*>(LookupObject(handle, OBJ_BRUSH)); }

// Created on first call and shared from then on. The stock flag makes DeleteObject succeed without
// deleting it and keeps it out of LiveGdiObjects.
HBITMAP StockBitmap() {
  static HBITMAP stock = [] {
    HBITMAP h = CreateDIBitmap32(1, 1, 32);
    LookupObject(h)->stock = true;
    return h;
  }();
  return stock;
}

HBRUSH StockBrush() {
  static HBRUSH stock = [] {
    HBRUSH h = CreateSolidBrush(RGB(255, 255, 255));
    LookupObject(h)->stock = true;
    return h;
  }();
  return stock;
}

}  // namespace win::gdi

namespace win {

using namespace gdi;

// Returns 0 on failure, with `*bits` already null. A zero width or height is no failure: it gives
// a valid handle without pixels.
HBITMAP CreateDIBitmap32(int width, int height, int bitsPerPixel, void** bits) {
  if (bits) *bits = nullptr;
  if (width < 0 || height < 0) return 0;
  if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return 0;
  // Rows are padded to 4 bytes, as pixman and device-independent bitmaps want.
  std::size_t stride = (std::size_t(width) * std::size_t(bitsPerPixel / 8) + 3) & ~std::size_t(3);
  // The stride is stored as an int. With padding, a row of 5 pixels at 24 bits takes 16 bytes, not
  // 15.
  if (stride > std::size_t(std::numeric_limits<int>::max())) return 0;
  // Dividing the limit avoids overflow in stride * height: at a stride of 65536 up to 16384 rows
  // pass.
  if (height != 0 && stride > kMaxBitmapBytes / std::size_t(height)) return 0;
  std::size_t bytes = stride * std::size_t(height);
  BYTE* data = nullptr;
  if (bytes > 0) {
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes are requested as
    // 32. The destructor's std::free matches it.
    data = static_cast<BYTE*>(std::aligned_alloc(16, (bytes + 15) & ~std::size_t(15)));
    if (!data) return 0;
    std::memset(data, 0, bytes);
  }
  if (bits) *bits = data;
  return HBITMAP(RegisterObject(std::make_unique<BitmapObject>(width, height, bitsPerPixel, int(stride), data)));
}

HBITMAP gdi::CreateBitmapOver(int width, int height, BYTE* bits, std::function<void()> freeBits) {
  // The size limit also guarantees that width * 4 fits an int below.
  if (width <= 0 || height <= 0 || !bits || std::size_t(width) * 4 > kMaxBitmapBytes / std::size_t(height)) return 0;
  auto object = std::make_unique<BitmapObject>(width, height, 32, width * 4, bits);
  // Set only once all checks have passed, so a refused call never runs the callback.
  object->freeBits = std::move(freeBits);
  return HBITMAP(RegisterObject(std::move(object)));
}

BYTE* BitmapRow(HBITMAP bmp, int y) {
  BitmapObject* object = LookupBitmap(bmp);
  if (!object || y < 0 || y >= object->height) return nullptr;
  return object->Row(y);
}

DWORD GetObjectType(HGDIOBJ obj) {
  GdiObject* object = LookupObject(obj);
  return object ? object->type : 0;
}

int GetObject(HGDIOBJ obj, int size, void* out) {
  GdiObject* object = LookupObject(obj);
  return object ? object->Describe(size, out) : 0;
}

BOOL DeleteObject(HGDIOBJ obj) {
  GdiObject* object = LookupObject(obj);
  // Device contexts are refused here; they go through DeleteDC.
  if (!object || object->type == OBJ_DC || object->type == OBJ_MEMDC) return FALSE;
  if (object->stock) return TRUE;
  // A bitmap still selected into a memory DC stays alive, and the caller has to delete it again
  // after deselecting it.
  if (!object->CanDelete()) return FALSE;
  ReleaseObject(obj);
  return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return HBRUSH(RegisterObject(std::make_unique<BrushObject>(color & 0x00FFFFFF, BYTE(255), false)));
}

HBRUSH CreateSolidBrushAlpha(COLORREF color, BYTE alpha) {
  return HBRUSH(RegisterObject(std::make_unique<BrushObject>(color & 0x00FFFFFF, alpha, true)));
}

// Walks the whole table, so the cost grows with the number of live handles. OBJ_DC counts both
// kinds of device context, as in LookupObject.
std::size_t LiveGdiObjects(DWORD type) {
  std::size_t count = 0;
  for (const auto& [handle, object] : Table().objects) {
    if (object->stock) continue;
    if (object->type == type || (type == OBJ_DC && object->type == OBJ_MEMDC)) ++count;
  }
  return count;
}

}  // namespace win
