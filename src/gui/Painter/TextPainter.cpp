#include "gui/Painter/TextPainter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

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

template <class Char>
InkBox RenderFreshImage(TBitmap* image, const Char* text, win::UINT format) {
  InkBox box;
  const int w = image->Width(), h = image->Height();
  if (w <= 0 || h <= 0) return box;
  TCanvas* canvas = image->Canvas();
  const TColor fill = canvas->Font()->Color() & 0x00FFFFFF;
  const unsigned r = fill & 0xFF, g = (fill >> 8) & 0xFF, b = (fill >> 16) & 0xFF;
  // Table entries are stored as 4 bytes b, g, r, alpha in memory order.
  static_assert(std::endian::native == std::endian::little);
  std::uint32_t table[256];
  for (unsigned c = 0; c < 256; ++c) {
    table[c] = (b * c / 255) | (g * c / 255) << 8 | (r * c / 255) << 16 | c << 24;
  }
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

// The glow of a fresh w x h mask (all bytes zero but the text drawn on it),
// as ColorizeGlow with alpha makes it, returned as the part of the mask that
// can hold glow (`box`, in mask coordinates) in a bitmap of its own; the rest
// of the mask would be transparent black. The kernel's output is zero wherever
// no text lies within its radius, so the grey plane, the filter and the
// colouring cover the text's box grown by the radius. Null when the mask has
// no text.
std::unique_ptr<TBitmap> GlowOfFreshMask(TRadiateTextPainter& painter, TBitmap* mask, int w, int h, TColor color,
                                         InkBox& box) {
  static_assert(std::endian::native == std::endian::little);
  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(h));
  InkBox ink;
  for (int y = 0; y < h; ++y) {
    const auto* p = static_cast<const std::uint8_t*>(mask->ScanLine(y));
    rows[std::size_t(y)] = p;
    if (!AnyBlue(p, w)) continue;
    int last = w - 1;
    while (p[4 * last] == 0) --last;
    ink.Add(NextBlue(p, 0, w), last + 1, y);
  }
  if (ink.Empty()) return nullptr;
  const int r = int(std::min<win::UINT>(painter.m_radius, win::UINT(std::max(w, h))));
  box = InkBox{std::max(0, ink.left - r), std::max(0, ink.top - r), std::min(w, ink.right + r),
               std::min(h, ink.bottom + r)};
  const int boxRows = box.bottom - box.top, boxColumns = box.right - box.left;

  // The grey of the box, in a plane addressed as the mask is (what lies
  // outside the box is not read): zero but where the text is.
  IntensityPlane grey = GreyStore().Plane(h, w);
  for (int y = box.top; y < box.bottom; ++y) {
    std::int32_t* out = grey[y];
    std::fill(out + box.left, out + box.right, 0);
    if (y < ink.top || y >= ink.bottom) continue;
    const std::uint8_t* p = rows[std::size_t(y)];
    for (int x = ink.left; x < ink.right; ++x) {
      std::uint32_t v;
      std::memcpy(&v, p + 4 * x, 4);
      if (v & 0x00FFFFFF) out[x] = painter::GreyLevel(p + 4 * x);
    }
  }
  IntensityPlane glow = GlowStore().Plane(h, w);
  painter.m_factory->SetSpread(float(painter.m_spread) / 255.0f);
  painter.m_factory->SetStrength(float(painter.m_opacity) / 255.0f);
  Filter* filter = painter.m_factory->GetFilter(painter.m_radius, painter.m_radius);
  ApplyFilter(*filter, grey, box.top, box.left, boxRows, boxColumns, glow, box.top, box.left);
  painter.m_factory->ReleaseFilter(filter);

  // A solid brush stores the colour's low three bytes as red, green, blue;
  // every level is premultiplied as SetPremultipliedAlphaFromPlane rounds it,
  // alpha the level.
  const std::uint32_t rgb = std::uint32_t(color) & 0x00FFFFFF;
  const unsigned fill[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
  std::uint32_t table[256];
  for (unsigned v = 0; v < 256; ++v) {
    table[v] = (2 * fill[0] * v + 255) / 510 | ((2 * fill[1] * v + 255) / 510) << 8 |
               ((2 * fill[2] * v + 255) / 510) << 16 | v << 24;
  }
  auto image = std::make_unique<TBitmap>();
  image->SetPixelFormat(vcl::pf32bit);
  image->SetSize(boxColumns, boxRows);
  for (int y = 0; y < boxRows; ++y) {
    auto* p = static_cast<std::uint8_t*>(image->ScanLine(y));
    const std::int32_t* values = glow[box.top + y] + box.left;
    for (int x = 0; x < boxColumns; ++x) {
      const std::int32_t v = std::min<std::int32_t>(values[x], 255);
      if (v >= 0) {
        std::memcpy(p + 4 * x, &table[v], 4);
      } else {
        // No glow is negative; kept for the rule's sake.
        const double scale = double(v) / 255.0;
        for (int k = 0; k < 3; ++k) p[4 * x + k] = std::uint8_t(int(double(fill[k]) * scale + 0.5));
        p[4 * x + 3] = std::uint8_t(v);
      }
    }
  }
  GreyStore().Trim();
  GlowStore().Trim();
  return image;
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
  InkBox box;                      // where the image lies in the rectangle
  std::unique_ptr<TBitmap> image;  // null: no glow at all
  std::size_t bytes = 0;
};

class GlowCache {
 public:
  const CachedGlow* Find(const GlowKey& key) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->key == key) {
        m_entries.splice(m_entries.begin(), m_entries, it);
        return &m_entries.front();
      }
    }
    return nullptr;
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
};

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

// The glow of the text alone, in the target's font colour.
template <class Target, class Char>
void PaintGlow(TRadiateTextPainter& painter, Target* target, const Char* text, const TRect& rect, win::UINT format,
               bool layer, bool alpha) {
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
    const CachedGlow* glow = keep ? Glows().Find(key) : nullptr;
    CachedGlow made;
    if (!glow) {
      // A fresh bitmap is already the black of the mask.
      std::unique_ptr<TBitmap> mask = NewTextBitmap(canvas, rect);
      mask->Canvas()->Font()->SetColor(vcl::clWhite);
      DrawPlain(mask->Canvas(), text, TRect(r, r, w - r, h - r), format);
      made.key = std::move(key);
      made.image = GlowOfFreshMask(painter, mask.get(), w, h, font->Color(), made.box);
      glow = keep ? Glows().Add(std::move(made)) : &made;
    }
    if (glow->image) CompositeAlphaBox(target, rect, glow->image.get(), glow->box, TPoint(0, 0));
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
  if (r > 0) TRadiateTextPainter::PaintText(target, text, glowRect, format, false, alpha);
  canvas->Font()->SetColor(fontColor);
  TTextPainter::PaintText(target, text, textRect, format, false, alpha);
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
