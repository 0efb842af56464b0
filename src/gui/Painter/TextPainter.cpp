#include "gui/Painter/TextPainter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "gui/Painter/GlowFilterFast.h"
#include "gui/Painter/GreyLevel.h"
#include "gui/graphics/image.h"

namespace {

using vcl::TBitmap;
using vcl::TCanvas;
using vcl::TColor;
using vcl::TPoint;
using vcl::TRect;

int DrawTextOf(win::HDC dc, const char* text, win::RECT* rect, win::UINT format) {
  return win::DrawTextA(dc, text, -1, rect, format);
}
int DrawTextOf(win::HDC dc, const char16_t* text, win::RECT* rect, win::UINT format) {
  return win::DrawTextW(dc, text, -1, rect, format);
}

// The two kinds of target: a canvas, or a bitmap (drawn through its canvas).
TCanvas* CanvasOf(TCanvas* canvas) { return canvas; }
TCanvas* CanvasOf(TBitmap* bitmap) { return bitmap->Canvas(); }

// Premultiplied source-over of a finished image.
void CompositeAlpha(TCanvas* canvas, const TRect& rect, TBitmap* image) {
  gs::AlphaBlendOntoCanvas(canvas, rect, image, TPoint(0, 0), 255);
}
void CompositeAlpha(TBitmap* bitmap, const TRect& rect, TBitmap* image) {
  gs::AlphaBlendBitmapClipped(bitmap, rect, image, TPoint(0, 0), 255);
}
// Straight-alpha blend of a finished image.
void CompositeStraight(TCanvas* canvas, const TRect& rect, TBitmap* image) {
  gs::BlendOntoCanvas(canvas, rect, image, TPoint(0, 0), 255);
}
void CompositeStraight(TBitmap* bitmap, const TRect& rect, TBitmap* image) {
  gs::BlendBitmapClipped(bitmap, rect, image, TPoint(0, 0), 255);
}
// Layer mode: the image replaces the rectangle, alpha included.
template <class Target>
void ReplaceArea(Target* target, const TRect& rect, TBitmap* image) {
  gs::CopyBitmapToCanvas(CanvasOf(target), rect, image, TPoint(0, 0));
}

TRect Sized(const TRect& rect) { return TRect(0, 0, rect.Width(), rect.Height()); }

template <class Char>
void DrawPlain(TCanvas* canvas, const Char* text, const TRect& rect, win::UINT format) {
  const win::HDC dc = canvas->Handle();
  win::SetBkMode(dc, win::TRANSPARENT);
  win::RECT r = rect;
  DrawTextOf(dc, text, &r, format);
}

// Both forms of the text image start alike: the bitmap's rectangle filled with
// the font colour, and a mask of the rectangle's size with the text drawn
// white on black.
template <class Char>
std::unique_ptr<TBitmap> FillAndMask(TBitmap* bitmap, const Char* text, const TRect& rect, win::UINT format) {
  std::unique_ptr<TBitmap> mask = NewTextBitmap(bitmap->Canvas(), rect);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush()->SetColor(canvas->Font()->Color());
  canvas->FillRect(rect);

  TCanvas* maskCanvas = mask->Canvas();
  maskCanvas->Font()->SetColor(vcl::clWhite);
  maskCanvas->Brush()->SetColor(vcl::clBlack);
  maskCanvas->FillRect(rect);
  DrawPlain(maskCanvas, text, rect, format);
  return mask;
}

// The straightforward rule, pixel by pixel: after the fill and the mask,
// every pixel is scaled by the mask's blue byte.
template <class Char>
void RenderImageReference(TBitmap* bitmap, const Char* text, const TRect& rect, win::UINT format) {
  std::unique_ptr<TBitmap> mask = FillAndMask(bitmap, text, rect, format);

  // Coverage is the mask's blue byte: white text on black.
  const int rows = std::min(rect.Bottom, bitmap->Height());
  const int columns = std::min(rect.Right, bitmap->Width());
  for (int y = std::max(rect.Top, 0); y < rows; ++y) {
    const auto* m = static_cast<const std::uint8_t*>(mask->ScanLine(y));
    auto* p = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
    for (int x = std::max(rect.Left, 0); x < columns; ++x) {
      const unsigned coverage = m[4 * x];
      std::uint8_t* px = p + 4 * x;
      px[3] = std::uint8_t(coverage);
      if (coverage == 0) {
        px[0] = px[1] = px[2] = 0;
        continue;
      }
      for (int k = 0; k < 3; ++k) px[k] = std::uint8_t(px[k] * coverage / 255);
    }
  }
}

// Whether any of the `count` 4-byte pixels from `p` has a blue byte other than
// zero, eight bytes at a time.
bool AnyBlue(const std::uint8_t* p, int count) {
  constexpr std::uint64_t kBlue = 0x000000FF000000FFull;
  int x = 0;
  for (; x + 2 <= count; x += 2) {
    std::uint64_t word;
    std::memcpy(&word, p + 4 * x, 8);
    if (word & kBlue) return true;
  }
  return x < count && p[4 * x] != 0;
}

// The first pixel at or after `x` (and before `end`) whose blue byte is not
// zero; `end` when there is none. Skips zero pixels two at a time.
int NextBlue(const std::uint8_t* p, int x, int end) {
  constexpr std::uint64_t kBlue = 0x000000FF000000FFull;
  for (; x + 2 <= end; x += 2) {
    std::uint64_t word;
    std::memcpy(&word, p + 4 * x, 8);
    if (word & kBlue) return p[4 * x] != 0 ? x : x + 1;
  }
  return x < end && p[4 * x] != 0 ? x : end;
}

// The same as the reference rule for any bitmap and rectangle: the fill and
// the mask are made alike, and the pass over the pixels writes transparent
// black over runs without coverage in one go and scales only the covered
// pixels, by the same formula.
template <class Char>
void RenderImage(TBitmap* bitmap, const Char* text, const TRect& rect, win::UINT format) {
  std::unique_ptr<TBitmap> mask = FillAndMask(bitmap, text, rect, format);

  const int rows = std::min(rect.Bottom, bitmap->Height());
  const int columns = std::min(rect.Right, bitmap->Width());
  const int first = std::max(rect.Left, 0);
  for (int y = std::max(rect.Top, 0); y < rows; ++y) {
    const auto* m = static_cast<const std::uint8_t*>(mask->ScanLine(y));
    auto* p = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
    int x = first;
    while (x < columns) {
      const int ink = NextBlue(m, x, columns);
      if (ink > x) std::memset(p + 4 * x, 0, std::size_t(ink - x) * 4);
      for (x = ink; x < columns && m[4 * x] != 0; ++x) {
        const unsigned coverage = m[4 * x];
        std::uint8_t* px = p + 4 * x;
        px[3] = std::uint8_t(coverage);
        for (int k = 0; k < 3; ++k) px[k] = std::uint8_t(px[k] * coverage / 255);
      }
    }
  }
}

// The text image of PaintPlain, drawn straight into the new bitmap that will
// hold it. NewTextBitmap's pixels are all zero, so the bitmap is already the
// black of the mask, and the text drawn in white leaves the alpha byte zero:
// a pixel the text does not reach is transparent black as it stands and is not
// touched. A covered pixel gets its value from a table of the 256 coverages:
// the fill colour (the font colour as a solid brush stores it) scaled by the
// coverage, alpha the coverage. The result equals the reference rule on such
// a bitmap; the mask, the fill and the pass over empty pixels are saved.
// Columns [left, right) and rows [top, bottom) of an image that hold every
// pixel a pass wrote; outside it the image is transparent black.
struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
  void Add(int x0, int x1, int y) {
    if (Empty()) {
      *this = InkBox{x0, y, x1, y + 1};
      return;
    }
    left = std::min(left, x0);
    right = std::max(right, x1);
    bottom = y + 1;
  }
};

// The text image's pixel for each coverage: the fill colour (the font colour
// as a solid brush stores it) scaled by the coverage, alpha the coverage, as 4
// bytes b, g, r, alpha in memory order. Coverage 0 gives transparent black.
// The table of the last colour asked for is kept. GUI thread only.
const std::uint32_t* CoverageTable(TColor color) {
  static_assert(std::endian::native == std::endian::little);
  static std::uint32_t table[256];
  static std::uint32_t made = ~0u;  // no colour: every fill has a zero top byte
  const std::uint32_t fill = std::uint32_t(color) & 0x00FFFFFF;
  if (fill == made) return table;
  const unsigned r = fill & 0xFF, g = (fill >> 8) & 0xFF, b = (fill >> 16) & 0xFF;
  for (unsigned c = 0; c < 256; ++c) {
    table[c] = (b * c / 255) | (g * c / 255) << 8 | (r * c / 255) << 16 | c << 24;
  }
  made = fill;
  return table;
}

template <class Char>
InkBox RenderFreshImage(TBitmap* image, const Char* text, win::UINT format) {
  InkBox box;
  const int w = image->Width(), h = image->Height();
  if (w <= 0 || h <= 0) return box;
  TCanvas* canvas = image->Canvas();
  const std::uint32_t* table = CoverageTable(canvas->Font()->Color());
  // The bitmap is private to the painter: its font stays white.
  canvas->Font()->SetColor(vcl::clWhite);
  DrawPlain(canvas, text, TRect(0, 0, w, h), format);

  for (int y = 0; y < h; ++y) {
    auto* p = static_cast<std::uint8_t*>(image->ScanLine(y));
    if (!AnyBlue(p, w)) continue;
    int first = -1, last = -1;
    for (int x = NextBlue(p, 0, w); x < w; x = NextBlue(p, x + 1, w)) {
      std::memcpy(p + 4 * x, &table[p[4 * x]], 4);
      if (first < 0) first = x;
      last = x;
    }
    box.Add(first, last + 1, y);
  }
  return box;
}

template <class Char>
int Measure(TCanvas* canvas, const Char* text, TRect& rect, win::UINT format) {
  win::RECT r = rect;
  const int result = DrawTextOf(canvas->Handle(), text, &r, format | win::DT_CALCRECT);
  rect = r;
  return result;
}

// Premultiplied source-over of the part `box` of the rectangle from an image
// whose pixels there start at `from`, where the rest of the rectangle would
// get transparent black: over such pixels the blend changes nothing, so only
// the box is blended.
TRect BoxIn(const TRect& rect, const InkBox& box) {
  return TRect(rect.Left + box.left, rect.Top + box.top, rect.Left + box.right, rect.Top + box.bottom);
}
void CompositeAlphaBox(TCanvas* canvas, const TRect& rect, TBitmap* image, const InkBox& box, TPoint from) {
  if (!box.Empty()) gs::AlphaBlendOntoCanvas(canvas, BoxIn(rect, box), image, from, 255);
}
void CompositeAlphaBox(TBitmap* bitmap, const TRect& rect, TBitmap* image, const InkBox& box, TPoint from) {
  if (!box.Empty()) gs::AlphaBlendBitmapClipped(bitmap, BoxIn(rect, box), image, from, 255);
}

// The text as a premultiplied image in its font colour over the rectangle.
template <class Target, class Char>
void PaintPlain(Target* target, const Char* text, const TRect& rect, win::UINT format, bool layer, bool alpha) {
  TCanvas* canvas = CanvasOf(target);
  if (!alpha && !layer) {
    DrawPlain(canvas, text, rect, format);
    return;
  }
  std::unique_ptr<TBitmap> image = NewTextBitmap(canvas, rect);
  const InkBox box = RenderFreshImage(image.get(), text, format);
  if (layer)
    ReplaceArea(target, rect, image.get());
  else
    CompositeAlphaBox(target, rect, image.get(), box, TPoint(box.left, box.top));
}

// Planes kept between glow draws, so that a caption drawn again allocates
// nothing: rows of one block, grown when a larger rectangle comes and given
// back when one past the limit has been drawn. GUI thread only, as all
// drawing.
class PlaneStore {
 public:
  IntensityPlane Plane(int rows, int columns) {
    const std::size_t size = std::size_t(rows) * std::size_t(columns);
    if (m_values.size() < size) m_values.resize(size);
    m_rows.resize(std::size_t(rows));
    for (int i = 0; i < rows; ++i) m_rows[std::size_t(i)] = m_values.data() + std::size_t(i) * std::size_t(columns);
    return m_rows.data();
  }
  void Trim() {
    if (m_values.size() > kKeptValues) {
      m_values = {};
      m_rows = {};
    }
  }

 private:
  static constexpr std::size_t kKeptValues = std::size_t(1) << 14;
  std::vector<std::int32_t> m_values;
  std::vector<std::int32_t*> m_rows;
};

PlaneStore& GreyStore() {
  static auto* store = new PlaneStore();
  return *store;
}
PlaneStore& GlowStore() {
  static auto* store = new PlaneStore();
  return *store;
}

// An 8-bit bitmap and a memory DC that draws into it, kept between glow draws:
// the glow's text mask is drawn here, white on black. Drawn in white, an 8-bit
// pixel takes the very value each colour byte of a 32-bit pixel takes, so the
// mask holds what the blue bytes of the rule's 32-bit mask hold, without
// making a bitmap, a canvas and a font for every draw. The bitmap has the
// mask's exact size, so the DC clips as the rule's mask does; one larger than
// kKeptPixels is given back after the draw. GUI thread only, as all drawing.
class GreyMask {
 public:
  // An all-black w x h mask whose DC draws in white with `font`, on a
  // transparent background; 0 when no bitmap of that size can be made.
  win::HDC Begin(int w, int h, win::HFONT font) {
    if (!m_dc) m_dc = win::CreateCompatibleDC(0);
    if (!m_dc) return 0;
    if (!m_bitmap || w != m_w || h != m_h) {
      Drop();
      void* bits = nullptr;
      m_bitmap = win::CreateDIBitmap32(w, h, 8, &bits);
      if (!m_bitmap) return 0;
      m_bits = static_cast<std::uint8_t*>(bits);
      m_w = w;
      m_h = h;
      m_stride = (w + 3) & ~3;
      m_stock = win::SelectObject(m_dc, m_bitmap);
    } else {
      std::memset(m_bits, 0, std::size_t(m_stride) * std::size_t(h));
    }
    m_font = font ? win::SelectObject(m_dc, font) : 0;
    win::SetTextColor(m_dc, win::RGB(255, 255, 255));
    win::SetBkMode(m_dc, win::TRANSPARENT);
    return m_dc;
  }
  // Deselects the font. The mask's pixels stay until the next Begin or Trim.
  void End() {
    if (m_font) win::SelectObject(m_dc, m_font);
    m_font = 0;
  }
  // A large bitmap goes.
  void Trim() {
    if (std::size_t(m_w) * std::size_t(m_h) > kKeptPixels) Drop();
  }
  const std::uint8_t* Row(int y) const { return m_bits + std::ptrdiff_t(y) * m_stride; }

 private:
  static constexpr std::size_t kKeptPixels = std::size_t(1) << 15;
  void Drop() {
    if (!m_bitmap) return;
    win::SelectObject(m_dc, m_stock);
    win::DeleteObject(m_bitmap);
    m_bitmap = 0;
    m_bits = nullptr;
    m_w = m_h = m_stride = 0;
  }
  win::HDC m_dc = 0;
  win::HBITMAP m_bitmap = 0;
  win::HGDIOBJ m_stock = 0;
  win::HGDIOBJ m_font = 0;
  std::uint8_t* m_bits = nullptr;
  int m_w = 0, m_h = 0, m_stride = 0;
};

GreyMask& TheGreyMask() {
  static auto* mask = new GreyMask();
  return *mask;
}

// The grey level of a mask pixel whose three colour bytes are all `v`, as
// the rule reads the mask; and whether it is `v` itself (it is, but the
// mask's values go through the table should the expression ever differ).
struct GreyTable {
  std::uint8_t level[256];
  bool identity = true;
};
const GreyTable& GreyOfMask() {
  static const GreyTable table = [] {
    GreyTable t;
    for (int v = 0; v < 256; ++v) {
      const std::uint8_t pixel[3] = {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)};
      t.level[v] = std::uint8_t(std::clamp<std::int32_t>(painter::GreyLevel(pixel), 0, 255));
      t.identity &= t.level[v] == v;
    }
    return t;
  }();
  return table;
}

// Rows of 8-bit grey values kept between glow draws, for masks whose values
// the grey table changes. GUI thread only.
std::vector<std::uint8_t>& GreyRows() {
  static auto* rows = new std::vector<std::uint8_t>();
  return *rows;
}

// The image a glow that is not kept is coloured into, kept between draws; it
// may be larger than the glow, whose pixels start at its top-left corner.
TBitmap& ScratchImage() {
  static auto* image = new TBitmap();
  return *image;
}

// The glow of the text drawn into the w x h grey mask, as ColorizeGlow with
// alpha makes it, returned as the part of the mask that can hold glow (`box`,
// in mask coordinates) at the top-left of an image: a new one of the box's
// size in `owned`, or the scratch image when `owned` is null. The rest of the
// mask would be transparent black. The kernel's output is zero wherever no text lies within
// its radius, so the filter and the colouring cover the text's box grown by
// the radius, and the filter reads the mask's bytes in place. Null (and no
// image) when the mask has no text. `ink` is the box of the mask's non-zero
// bytes.
TBitmap* GlowOfMask(TRadiateTextPainter& painter, const GreyMask& mask, int w, int h, TColor color, InkBox& box,
                    std::unique_ptr<TBitmap>* owned, InkBox& ink) {
  static_assert(std::endian::native == std::endian::little);
  ink = InkBox{};
  for (int y = 0; y < h; ++y) {
    int lo, hi;
    NonZeroSpan(mask.Row(y), w, lo, hi);
    if (lo < hi) ink.Add(lo, hi, y);
  }
  if (ink.Empty()) return nullptr;
  const int r = int(std::min<win::UINT>(painter.m_radius, win::UINT(std::max(w, h))));
  box = InkBox{std::max(0, ink.left - r), std::max(0, ink.top - r), std::min(w, ink.right + r),
               std::min(h, ink.bottom + r)};
  const int boxRows = box.bottom - box.top, boxColumns = box.right - box.left;

  // The grey of the box: the mask's own bytes, or their grey levels when
  // those differ.
  const GreyTable& grey = GreyOfMask();
  static auto* kept = new std::vector<const std::uint8_t*>();  // GUI thread only
  std::vector<const std::uint8_t*>& rows = *kept;
  rows.resize(static_cast<std::size_t>(boxRows));
  std::vector<std::uint8_t>& greyRows = GreyRows();
  if (!grey.identity) greyRows.resize(std::size_t(boxRows) * std::size_t(boxColumns));
  for (int y = 0; y < boxRows; ++y) {
    const std::uint8_t* m = mask.Row(box.top + y) + box.left;
    if (!grey.identity) {
      std::uint8_t* g = greyRows.data() + std::size_t(y) * std::size_t(boxColumns);
      for (int x = 0; x < boxColumns; ++x) g[x] = grey.level[m[x]];
      m = g;
    }
    rows[std::size_t(y)] = m;
  }

  IntensityPlane glow = GlowStore().Plane(boxRows, boxColumns);
  painter.m_factory->SetSpread(float(painter.m_spread) / 255.0f);
  painter.m_factory->SetStrength(float(painter.m_opacity) / 255.0f);
  Filter* filter = painter.m_factory->GetFilter(painter.m_radius, painter.m_radius);
  if (!glow::ApplyNeighborMax8(*filter, rows.data(), boxRows, boxColumns, glow, 0, 0)) {
    // A filter the 8-bit path does not take runs over a plane of the values.
    IntensityPlane plane = GreyStore().Plane(boxRows, boxColumns);
    for (int y = 0; y < boxRows; ++y)
      for (int x = 0; x < boxColumns; ++x) plane[y][x] = rows[std::size_t(y)][x];
    ApplyFilter(*filter, plane, 0, 0, boxRows, boxColumns, glow, 0, 0);
  }
  painter.m_factory->ReleaseFilter(filter);

  // A solid brush stores the colour's low three bytes as red, green, blue;
  // every level is premultiplied as SetPremultipliedAlphaFromPlane rounds it,
  // alpha the level.
  const std::uint32_t rgb = std::uint32_t(color) & 0x00FFFFFF;
  const std::uint8_t fill[3] = {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
  TBitmap* image = owned ? (*owned = std::make_unique<TBitmap>()).get() : &ScratchImage();
  image->SetPixelFormat(vcl::pf32bit);
  if (owned || image->Width() < boxColumns || image->Height() < boxRows)
    image->SetSize(std::max(boxColumns, owned ? 0 : image->Width()), std::max(boxRows, owned ? 0 : image->Height()));
  auto* first = static_cast<std::uint8_t*>(image->ScanLine(0));
  const std::ptrdiff_t stride = image->Height() > 1 ? static_cast<std::uint8_t*>(image->ScanLine(1)) - first : 0;
  for (int y = 0; y < boxRows; ++y) PremultiplyColourRow(glow[y], boxColumns, fill, first + y * stride);
  GreyStore().Trim();
  GlowStore().Trim();
  if (greyRows.size() > (std::size_t(1) << 16)) greyRows = {};
  if (rows.size() > (std::size_t(1) << 12)) rows = {};
  return image;
}

// Drops the scratch image when a large glow has left it large.
void TrimScratchImage() {
  TBitmap& image = ScratchImage();
  if (std::size_t(image.Width()) * std::size_t(image.Height()) > (std::size_t(1) << 14)) image.SetSize(0, 0);
}

// Finished glows of recent draws, so that a caption drawn again with the same
// glow costs one blend. A glow is fixed by the text, the font, the format, the
// mask's size, the glow settings and the colour; the cache keeps a few, least
// recently used leaving first, within a bound in bytes. GUI thread only.
struct GlowKey {
  std::u16string text;  // narrow text one byte to a unit, marked by `narrow`
  bool narrow = false;
  std::u16string face;
  int height = 0;
  std::uint64_t style = 0;
  win::UINT format = 0;
  int w = 0, h = 0;
  win::UINT radius = 0;
  win::BYTE opacity = 0, spread = 0;
  std::uint32_t color = 0;
  friend bool operator==(const GlowKey&, const GlowKey&) = default;
};

struct CachedGlow {
  GlowKey key;
  std::size_t hash = 0;            // HashOf(key), compared first
  InkBox box;                      // where the image lies in the rectangle
  std::unique_ptr<TBitmap> image;  // null: no glow at all
  std::size_t bytes = 0;
};

class GlowCache {
 public:
  const CachedGlow* Find(const GlowKey& key, std::size_t hash) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->hash == hash && it->key == key) {
        m_entries.splice(m_entries.begin(), m_entries, it);
        return &m_entries.front();
      }
    }
    return nullptr;
  }
  // Whether a glow of this key (by its hash) was made lately without being
  // kept: only a glow asked for a second time is kept, so that captions
  // shown once (a figure that changes every second) do not push out those
  // drawn again and again.
  bool SeenLately(std::size_t hash) {
    for (std::size_t seen : m_seen)
      if (seen == hash) return true;
    m_seen[m_next] = hash;
    m_next = (m_next + 1) % m_seen.size();
    return false;
  }
  const CachedGlow* Add(CachedGlow glow) {
    glow.bytes = sizeof(CachedGlow) + 2 * (glow.key.text.size() + glow.key.face.size()) +
                 (glow.image ? std::size_t(glow.image->Width()) * std::size_t(glow.image->Height()) * 4 : 0);
    m_bytes += glow.bytes;
    m_entries.push_front(std::move(glow));
    while (m_entries.size() > 1 && (m_bytes > kBudget || m_entries.size() > kEntries)) {
      m_bytes -= m_entries.back().bytes;
      m_entries.pop_back();
    }
    return &m_entries.front();
  }

 private:
  static constexpr std::size_t kBudget = std::size_t(256) << 10;
  static constexpr std::size_t kEntries = 32;
  std::list<CachedGlow> m_entries;
  std::size_t m_bytes = 0;
  std::array<std::size_t, 2 * kEntries> m_seen{};
  std::size_t m_next = 0;
};

std::size_t HashOf(const GlowKey& key) {
  std::size_t h = std::hash<std::u16string>()(key.text);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  mix(std::hash<std::u16string>()(key.face));
  for (std::uint64_t v :
       {std::uint64_t(key.narrow), std::uint64_t(std::uint32_t(key.height)), key.style, std::uint64_t(key.format),
        std::uint64_t(std::uint32_t(key.w)), std::uint64_t(std::uint32_t(key.h)), std::uint64_t(key.radius),
        std::uint64_t(key.opacity), std::uint64_t(key.spread), std::uint64_t(key.color)})
    mix(std::size_t(v));
  return h;
}

GlowCache& Glows() {
  static auto* cache = new GlowCache();
  return *cache;
}

std::u16string KeyText(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }
std::u16string KeyText(const char* text) {
  std::u16string s;
  for (const char* p = text; p && *p; ++p) s.push_back(char16_t(static_cast<unsigned char>(*p)));
  return s;
}

// What a glow pass leaves for the text drawn right after it: whether the text
// was drawn, white on black, into the grey mask (w x h, the text inset by the
// radius), and the box of its ink there. The mask keeps its pixels until it
// is drawn into or trimmed.
struct MaskedText {
  bool drawn = false;
  int w = 0, h = 0;
  InkBox ink;
};

// The glow of the text alone, in the target's font colour. With `leave`, the
// grey mask is not trimmed, and what it holds is described there.
template <class Target, class Char>
void PaintGlow(TRadiateTextPainter& painter, Target* target, const Char* text, const TRect& rect, win::UINT format,
               bool layer, bool alpha, MaskedText* leave = nullptr) {
  TCanvas* canvas = CanvasOf(target);
  const int r = int(painter.m_radius);
  const int w = rect.Width(), h = rect.Height();
  if (alpha && !layer && w > 0 && h > 0) {
    // Pixels of the glow mask outside the glow are transparent black, over
    // which the blend changes nothing: only the glow's box is blended.
    vcl::TFont* font = canvas->Font();
    GlowKey key{KeyText(text),
                std::is_same_v<Char, char>,
                font->Name(),
                font->Height(),
                font->Style().Bits(),
                format,
                w,
                h,
                painter.m_radius,
                painter.m_opacity,
                painter.m_spread,
                std::uint32_t(font->Color())};
    // Only the glow factory's own kernels are known by their settings alone.
    const bool keep = typeid(*painter.m_factory) == typeid(OuterGlowFilterFactory);
    const std::size_t hash = keep ? HashOf(key) : 0;
    if (const CachedGlow* kept = keep ? Glows().Find(key, hash) : nullptr) {
      if (kept->image) CompositeAlphaBox(target, rect, kept->image.get(), kept->box, TPoint(0, 0));
      return;
    }
    const bool store = keep && Glows().SeenLately(hash);
    CachedGlow made;
    TBitmap* image = nullptr;
    // The text is inset by the radius so that its glow fits the rectangle.
    GreyMask& mask = TheGreyMask();
    const win::HDC dc = mask.Begin(w, h, font->Handle());
    InkBox ink;
    if (dc) {
      win::RECT inset = TRect(r, r, w - r, h - r);
      DrawTextOf(dc, text, &inset, format);
      image = GlowOfMask(painter, mask, w, h, font->Color(), made.box, store ? &made.image : nullptr, ink);
    }
    mask.End();
    if (leave)
      *leave = MaskedText{static_cast<bool>(dc), w, h, ink};
    else
      mask.Trim();
    if (!dc) return;  // no room for the mask: no glow
    if (image) CompositeAlphaBox(target, rect, image, made.box, TPoint(0, 0));
    if (store) {
      made.key = std::move(key);
      made.hash = hash;
      Glows().Add(std::move(made));
    } else {
      TrimScratchImage();
    }
    return;
  }
  std::unique_ptr<TBitmap> mask = NewGlowMask(canvas, rect);
  // The text is inset by the radius so that its glow fits the rectangle.
  DrawPlain(mask->Canvas(), text, TRect(r, r, w - r, h - r), format);
  painter.ColorizeGlow(mask.get(), TRect(0, 0, w, h), alpha, canvas->Font()->Color());
  if (layer)
    ReplaceArea(target, rect, mask.get());
  else if (alpha)
    CompositeAlpha(target, rect, mask.get());
  else
    CompositeStraight(target, rect, mask.get());
}

// The text of PaintPlain with alpha over `rect`, from the grey mask a glow
// pass has just drawn the same text into, inset by `inset`, in a rectangle of
// the same size: the mask's bytes are what the blue bytes of PaintPlain's
// text image hold before its pass over them (an 8-bit pixel drawn in white
// takes the value each colour byte of a 32-bit one takes, and the text is
// placed and clipped alike), so each byte of the ink box goes through the same
// table into the scratch image, which is blended over the box.
template <class Target>
void PaintTextFromMask(Target* target, const TRect& rect, const MaskedText& masked, int inset, TColor color) {
  if (masked.ink.Empty()) return;
  const GreyMask& mask = TheGreyMask();
  const std::uint32_t* table = CoverageTable(color);
  const InkBox box{masked.ink.left - inset, masked.ink.top - inset, masked.ink.right - inset,
                   masked.ink.bottom - inset};
  const int rows = box.bottom - box.top, columns = box.right - box.left;
  TBitmap& image = ScratchImage();
  image.SetPixelFormat(vcl::pf32bit);
  if (image.Width() < columns || image.Height() < rows)
    image.SetSize(std::max(columns, image.Width()), std::max(rows, image.Height()));
  auto* first = static_cast<std::uint8_t*>(image.ScanLine(0));
  const std::ptrdiff_t stride = image.Height() > 1 ? static_cast<std::uint8_t*>(image.ScanLine(1)) - first : 0;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* m = mask.Row(masked.ink.top + y) + masked.ink.left;
    std::uint8_t* p = first + y * stride;
    for (int x = 0; x < columns; ++x) std::memcpy(p + 4 * x, &table[m[x]], 4);
  }
  CompositeAlphaBox(target, rect, &image, box, TPoint(0, 0));
  TrimScratchImage();
}

}  // namespace

// ---- building blocks ------------------------------------------------------------

void DrawPlainText(TCanvas* canvas, const char* text, const TRect& rect, win::UINT format) {
  DrawPlain(canvas, text, rect, format);
}
void DrawPlainText(TCanvas* canvas, const char16_t* text, const TRect& rect, win::UINT format) {
  DrawPlain(canvas, text, rect, format);
}

std::unique_ptr<TBitmap> NewTextBitmap(TCanvas* canvas, const TRect& rect) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(vcl::pf32bit);
  bitmap->SetSize(rect.Width(), rect.Height());
  bitmap->Canvas()->Font()->Assign(canvas->Font());
  return bitmap;
}

void RenderTextImage(TBitmap* bitmap, const char* text, const TRect& rect, win::UINT format) {
  RenderImage(bitmap, text, rect, format);
}
void RenderTextImage(TBitmap* bitmap, const char16_t* text, const TRect& rect, win::UINT format) {
  RenderImage(bitmap, text, rect, format);
}
void RenderTextImageReference(TBitmap* bitmap, const char* text, const TRect& rect, win::UINT format) {
  RenderImageReference(bitmap, text, rect, format);
}
void RenderTextImageReference(TBitmap* bitmap, const char16_t* text, const TRect& rect, win::UINT format) {
  RenderImageReference(bitmap, text, rect, format);
}

std::unique_ptr<TBitmap> NewGlowMask(TCanvas* canvas, const TRect& rect) {
  std::unique_ptr<TBitmap> mask = NewTextBitmap(canvas, rect);
  TCanvas* maskCanvas = mask->Canvas();
  maskCanvas->Brush()->SetColor(vcl::clBlack);
  maskCanvas->FillRect(Sized(rect));
  maskCanvas->Font()->SetColor(vcl::clWhite);
  return mask;
}

// ---- TTextPainter -------------------------------------------------------------------

void TTextPainter::PaintText(TCanvas* canvas, const char* text, const TRect& rect, win::UINT format, bool layer,
                             bool alpha) {
  PaintPlain(canvas, text, rect, format, layer, alpha);
}
void TTextPainter::PaintText(TCanvas* canvas, const char16_t* text, const TRect& rect, win::UINT format, bool layer,
                             bool alpha) {
  PaintPlain(canvas, text, rect, format, layer, alpha);
}
void TTextPainter::PaintText(TBitmap* bitmap, const char* text, const TRect& rect, win::UINT format, bool layer,
                             bool alpha) {
  PaintPlain(bitmap, text, rect, format, layer, alpha);
}
void TTextPainter::PaintText(TBitmap* bitmap, const char16_t* text, const TRect& rect, win::UINT format, bool layer,
                             bool alpha) {
  PaintPlain(bitmap, text, rect, format, layer, alpha);
}

int TTextPainter::MeasureText(TCanvas* canvas, const char* text, TRect& rect, win::UINT format) {
  return Measure(canvas, text, rect, format);
}
int TTextPainter::MeasureText(TCanvas* canvas, const char16_t* text, TRect& rect, win::UINT format) {
  return Measure(canvas, text, rect, format);
}

void TTextPainter::Release() {}

TTextPainter* SharedTextPainter() {
  static TTextPainter* shared = new TTextPainter();
  return shared;
}

// ---- TRadiateTextPainter ------------------------------------------------------------

TRadiateTextPainter::TRadiateTextPainter() : m_factory(std::make_unique<OuterGlowFilterFactory>()) {}

TRadiateTextPainter::~TRadiateTextPainter() = default;

void TRadiateTextPainter::PaintText(TCanvas* canvas, const char* text, const TRect& rect, win::UINT format, bool layer,
                                    bool alpha) {
  PaintGlow(*this, canvas, text, rect, format, layer, alpha);
}
void TRadiateTextPainter::PaintText(TCanvas* canvas, const char16_t* text, const TRect& rect, win::UINT format,
                                    bool layer, bool alpha) {
  PaintGlow(*this, canvas, text, rect, format, layer, alpha);
}
void TRadiateTextPainter::PaintText(TBitmap* bitmap, const char* text, const TRect& rect, win::UINT format, bool layer,
                                    bool alpha) {
  PaintGlow(*this, bitmap, text, rect, format, layer, alpha);
}
void TRadiateTextPainter::PaintText(TBitmap* bitmap, const char16_t* text, const TRect& rect, win::UINT format,
                                    bool layer, bool alpha) {
  PaintGlow(*this, bitmap, text, rect, format, layer, alpha);
}

namespace {

// Room for the glow on both sides, unless the text takes no room at all.
void AddGlowMargin(TRect& rect, win::UINT radius) {
  if (rect.Width() > 0 && rect.Height() > 0) {
    rect.Right += int(2 * radius);
    rect.Bottom += int(2 * radius);
  }
}

}  // namespace

int TRadiateTextPainter::MeasureText(TCanvas* canvas, const char* text, TRect& rect, win::UINT format) {
  const int result = Measure(canvas, text, rect, format);
  AddGlowMargin(rect, m_radius);
  return result;
}
int TRadiateTextPainter::MeasureText(TCanvas* canvas, const char16_t* text, TRect& rect, win::UINT format) {
  const int result = Measure(canvas, text, rect, format);
  AddGlowMargin(rect, m_radius);
  return result;
}

// Glow painters are created with new by their owners, and this is how an
// owner ends one (through the virtual destructor, so the outer-glow painter
// too).
void TRadiateTextPainter::Release() { delete this; }

IntensityPlane TRadiateTextPainter::ComputeGlowPlane(TBitmap* mask, const TRect& rect) {
  const int h = std::max(0, rect.Height()), w = std::max(0, rect.Width());
  IntensityPlane grey = MakeGrayPlane(mask, rect);
  IntensityPlane out = AllocPlane(h, w);
  m_factory->SetSpread(float(m_spread) / 255.0f);
  m_factory->SetStrength(float(m_opacity) / 255.0f);
  Filter* filter = m_factory->GetFilter(m_radius, m_radius);
  ApplyFilter(*filter, grey, 0, 0, h, w, out, 0, 0);
  FreePlane(grey, h);
  m_factory->ReleaseFilter(filter);
  return out;
}

void TRadiateTextPainter::ColorizeGlow(TBitmap* mask, const TRect& rect, bool alpha, TColor color) {
  IntensityPlane plane = ComputeGlowPlane(mask, rect);
  TCanvas* canvas = mask->Canvas();
  canvas->Brush()->SetColor(color);
  canvas->FillRect(TRect(0, 0, rect.Width(), rect.Height()));
  if (alpha)
    SetPremultipliedAlphaFromPlane(mask, rect, plane);
  else
    SetAlphaFromPlane(mask, rect, plane);
  FreePlane(plane, std::max(0, rect.Height()));
}

// ---- TOuterGlowTextPainter ----------------------------------------------------------

template <class Target, class Char>
void TOuterGlowTextPainter::Paint(Target* target, const Char* text, const TRect& rect, win::UINT format, bool layer,
                                  bool alpha) {
  TCanvas* canvas = CanvasOf(target);
  const int r = int(m_radius);
  const int x = m_offset.x, y = m_offset.y;
  TRect textRect(rect.Left + r, rect.Top + r, rect.Right - r - x, rect.Bottom - r - y);
  if (textRect.Right < textRect.Left) textRect.Right = textRect.Left;
  if (textRect.Bottom < textRect.Top) textRect.Bottom = textRect.Top;
  const TRect glowRect(rect.Left + x, rect.Top + y, rect.Right, rect.Bottom);

  if (layer) {
    // Glow and text go into two layers of the rectangle's size, the text is
    // blended over the glow there, and the result replaces the rectangle.
    const TColor fontColor = canvas->Font()->Color();
    canvas->Font()->SetColor(m_color);
    std::unique_ptr<TBitmap> glowLayer = NewTextBitmap(canvas, rect);
    canvas->Font()->SetColor(fontColor);
    std::unique_ptr<TBitmap> textLayer = NewTextBitmap(canvas, rect);
    const TRect inLayer(0, 0, rect.Width(), rect.Height());
    auto moved = [&](const TRect& a) {
      return TRect(a.Left - rect.Left, a.Top - rect.Top, a.Right - rect.Left, a.Bottom - rect.Top);
    };
    if (r > 0) {
      TRadiateTextPainter::PaintText(glowLayer.get(), text, moved(glowRect), format, true, alpha);
      if (!alpha) gs::PremultiplyBitmap(glowLayer.get());
    }
    TTextPainter::PaintText(textLayer.get(), text, moved(textRect), format, true, alpha);
    gs::AlphaBlendBitmapClipped(glowLayer.get(), inLayer, textLayer.get(), TPoint(0, 0), 255);
    ReplaceArea(target, rect, glowLayer.get());
    return;
  }

  const TColor fontColor = canvas->Font()->Color();
  canvas->Font()->SetColor(m_color);
  // The text is drawn in a rectangle of the glow's inset size: unless it may
  // reach outside its rectangle, the mask the glow pass drew holds it already.
  MaskedText masked;
  if (r > 0) PaintGlow(*this, target, text, glowRect, format, false, alpha, &masked);
  canvas->Font()->SetColor(fontColor);
  if (masked.drawn && alpha && !(format & win::DT_NOCLIP) && textRect.Width() == masked.w - 2 * r &&
      textRect.Height() == masked.h - 2 * r)
    PaintTextFromMask(target, textRect, masked, r, fontColor);
  else
    PaintPlain(target, text, textRect, format, false, alpha);
  TheGreyMask().Trim();
}

void TOuterGlowTextPainter::PaintText(TCanvas* canvas, const char* text, const TRect& rect, win::UINT format,
                                      bool layer, bool alpha) {
  Paint(canvas, text, rect, format, layer, alpha);
}
void TOuterGlowTextPainter::PaintText(TCanvas* canvas, const char16_t* text, const TRect& rect, win::UINT format,
                                      bool layer, bool alpha) {
  Paint(canvas, text, rect, format, layer, alpha);
}
void TOuterGlowTextPainter::PaintText(TBitmap* bitmap, const char* text, const TRect& rect, win::UINT format,
                                      bool layer, bool alpha) {
  Paint(bitmap, text, rect, format, layer, alpha);
}
void TOuterGlowTextPainter::PaintText(TBitmap* bitmap, const char16_t* text, const TRect& rect, win::UINT format,
                                      bool layer, bool alpha) {
  Paint(bitmap, text, rect, format, layer, alpha);
}

int TOuterGlowTextPainter::MeasureText(TCanvas* canvas, const char* text, TRect& rect, win::UINT format) {
  const int result = TRadiateTextPainter::MeasureText(canvas, text, rect, format);
  if (rect.Width() != 0 && rect.Height() != 0) {
    rect.Right += m_offset.x;
    rect.Bottom += m_offset.y;
  }
  return result;
}
int TOuterGlowTextPainter::MeasureText(TCanvas* canvas, const char16_t* text, TRect& rect, win::UINT format) {
  const int result = TRadiateTextPainter::MeasureText(canvas, text, rect, format);
  if (rect.Width() != 0 && rect.Height() != 0) {
    rect.Right += m_offset.x;
    rect.Bottom += m_offset.y;
  }
  return result;
}

// The same end as the radiate painter's.
void TOuterGlowTextPainter::Release() { TRadiateTextPainter::Release(); }
