#include "platform/gdi/TextRaster.h"

#include <algorithm>
#include <cstdint>

namespace win::text {

namespace {

// Blends colour c over d with coverage a: full coverage gives c exactly, none
// leaves d.
inline BYTE Mix(int c, int d, int a) { return BYTE((c * a + d * (255 - a) + 127) / 255); }

struct Ink {
  BYTE b, g, r, grey;
};

Ink InkOf(COLORREF color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  return Ink{BYTE(b), BYTE(g), BYTE(r), BYTE((299 * r + 587 * g + 114 * b + 500) / 1000)};
}

class Painter {
 public:
  Painter(const PixelTarget& target, std::span<const RECT> clip) : m_target(target), m_clip(clip) {}

  // Blends a coverage image whose top-left lands on (x, y).
  void Coverage(const std::uint8_t* coverage, int width, int height, int x, int y, const Ink& ink) {
    const RECT box{x, y, x + width, y + height};
    for (const RECT& c : m_clip) {
      const int x0 = std::max(box.left, c.left), x1 = std::min(box.right, c.right);
      const int y0 = std::max(box.top, c.top), y1 = std::min(box.bottom, c.bottom);
      for (int py = y0; py < y1; ++py) {
        const std::uint8_t* src = coverage + std::size_t(py - y) * std::size_t(width) + (x0 - x);
        BlendRow(py, x0, x1, src, ink);
      }
    }
  }

  // Fills a rectangle with full coverage.
  void Fill(const RECT& box, const Ink& ink) {
    for (const RECT& c : m_clip) {
      const int x0 = std::max(box.left, c.left), x1 = std::min(box.right, c.right);
      const int y0 = std::max(box.top, c.top), y1 = std::min(box.bottom, c.bottom);
      for (int py = y0; py < y1; ++py) BlendRow(py, x0, x1, nullptr, ink);
    }
  }

 private:
  void BlendRow(int y, int x0, int x1, const std::uint8_t* src, const Ink& ink) {
    if (x0 >= x1) return;
    BYTE* row = m_target.bits + std::ptrdiff_t(y) * m_target.stride;
    switch (m_target.bitsPerPixel) {
      case 32: BlendColours<4>(row, x0, x1, src, ink); break;
      case 24: BlendColours<3>(row, x0, x1, src, ink); break;
      default:
        for (int x = x0; x < x1; ++x) {
          const int a = src ? src[x - x0] : 255;
          if (a != 0) row[x] = Mix(ink.grey, row[x], a);
        }
        break;
    }
  }

  template <int kBytes>
  static void BlendColours(BYTE* row, int x0, int x1, const std::uint8_t* src, const Ink& ink) {
    BYTE* p = row + std::ptrdiff_t(x0) * kBytes;
    for (int x = x0; x < x1; ++x, p += kBytes) {
      const int a = src ? src[x - x0] : 255;
      if (a == 0) continue;
      if (a == 255) {
        p[0] = ink.b;
        p[1] = ink.g;
        p[2] = ink.r;
      } else {
        p[0] = Mix(ink.b, p[0], a);
        p[1] = Mix(ink.g, p[1], a);
        p[2] = Mix(ink.r, p[2], a);
      }
    }
  }

  const PixelTarget& m_target;
  std::span<const RECT> m_clip;
};

}  // namespace

void RenderText(FontInstance& font, const TextLayout& layout, POINT offset, const TextPaint& paint,
                std::span<const RECT> clip, const PixelTarget& target) {
  if (!target.bits || (target.bitsPerPixel != 8 && target.bitsPerPixel != 24 && target.bitsPerPixel != 32)) return;
  // Clip rectangles are trusted only inside the target.
  std::vector<RECT> inside;
  for (const RECT& c : clip) {
    RECT r{std::max(c.left, 0), std::max(c.top, 0), std::min(c.right, target.width), std::min(c.bottom, target.height)};
    if (r.left < r.right && r.top < r.bottom) inside.push_back(r);
  }
  if (inside.empty()) return;
  Painter painter(target, inside);
  const Ink ink = InkOf(paint.color);
  const FontMetrics& metrics = font.Metrics();

  // Positions are worked out wide: a layout may reach far past the target.
  // Only what meets the clip is drawn, and only glyphs whose box may meet it
  // are rasterised.
  RECT reach = inside.front();
  for (const RECT& c : inside) {
    reach = RECT{std::min(reach.left, c.left), std::min(reach.top, c.top), std::max(reach.right, c.right),
                 std::max(reach.bottom, c.bottom)};
  }
  const auto meets = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    if (l >= reach.right || r <= reach.left || t >= reach.bottom || b <= reach.top) return false;
    for (const RECT& c : inside)
      if (l < c.right && r > c.left && t < c.bottom && b > c.top) return true;
    return false;
  };
  // A rectangle that meets the target, with its edges brought into it.
  const auto fill = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, const Ink& with) {
    if (!meets(l, t, r, b)) return;
    const auto in = [](std::int64_t v, LONG lo, LONG hi) { return LONG(std::clamp<std::int64_t>(v, lo, hi)); };
    painter.Fill(RECT{in(l, reach.left, reach.right), in(t, reach.top, reach.bottom), in(r, reach.left, reach.right),
                      in(b, reach.top, reach.bottom)},
                 with);
  };
  RECT ink0{};
  const bool inkKnown = font.InkBox(&ink0);

  for (const LaidLine& line : layout.lines) {
    const std::int64_t left = std::int64_t(line.x) + offset.x;
    const std::int64_t top = std::int64_t(line.y) + offset.y;
    const std::int64_t baseline = top + layout.ascent;
    if (paint.opaque) fill(left, top, left + line.width, top + layout.lineHeight, InkOf(paint.background));
    for (const LaidSegment& segment : line.segments) {
      for (const ShapedGlyph& g : segment.glyphs) {
        const std::int64_t penX = left + segment.x + g.x, penY = baseline - g.y;
        if (inkKnown && !meets(penX + ink0.left, penY + ink0.top, penX + ink0.right, penY + ink0.bottom)) continue;
        const GlyphImage& image = font.Glyph(g.glyph);
        if (image.width == 0 || image.height == 0) continue;
        const std::int64_t x = penX + image.left, y = penY - image.top;
        // Within reach of the clip, so within the int range as well.
        if (!meets(x, y, x + image.width, y + image.height)) continue;
        painter.Coverage(image.coverage.data(), image.width, image.height, int(x), int(y), ink);
      }
    }
    const std::int64_t underlineTop = baseline + metrics.underlinePosition;
    if (paint.underline && line.width > 0) {
      fill(left, underlineTop, left + line.width, underlineTop + metrics.underlineThickness, ink);
    }
    for (const Span& span : line.mnemonics) {
      fill(left + span.x0, underlineTop, left + span.x1, underlineTop + metrics.underlineThickness, ink);
    }
    if (paint.strikeout && line.width > 0) {
      const std::int64_t strikeTop = baseline - metrics.strikeoutPosition;
      fill(left, strikeTop, left + line.width, strikeTop + metrics.strikeoutThickness, ink);
    }
  }
}

}  // namespace win::text
