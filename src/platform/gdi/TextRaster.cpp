/*
 * Draws laid-out text straight into 8-, 24- or 32-bit pixel rows. RenderText cuts the clip to the
 * target, then goes line by line, turning logical positions into pixels and passing glyph coverage
 * images and filled bars to a Painter. Painter cuts each one against every clip rectangle and
 * sends the surviving row pieces to the blend for the target's depth. The blends share one
 * rounding rule, so the SSE2 passes and the single-pixel loops give the same bytes. Painter does
 * no bounds check against the target, so the clipping in RenderText has to come first.
 */
#include "platform/gdi/TextRaster.h"

#include <algorithm>
#include <cstdint>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace win::text {

namespace {

// Blends colour c over d with coverage a: full coverage gives c exactly, none
// leaves d.
inline BYTE Mix(int c, int d, int a) { return BYTE((c * a + d * (255 - a) + 127) / 255); }

// A text colour prepared once for all depths: b, g and r stand in the byte order of the pixels,
// and grey is the level used on 8-bit targets.
struct Ink {
  BYTE b, g, r, grey;
};

// The grey weights add up to 1000 and the 500 rounds to nearest, so white gives 255 and pure red
// gives (76245 + 500) / 1000 = 76.
Ink InkOf(COLORREF color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  return Ink{BYTE(b), BYTE(g), BYTE(r), BYTE((299 * r + 587 * g + 114 * b + 500) / 1000)};
}

// Full coverage over 32-bit pixels: the colour bytes become the ink, the
// alpha bytes stay.
void FillColour32(BYTE* p, int count, const Ink& ink) {
  // The packed constant has blue in its lowest byte. Only on a little-endian machine is that also
  // the first byte in memory, where the pixel keeps its blue.
  static_assert(std::endian::native == std::endian::little);
  const std::uint32_t colour = std::uint32_t(ink.b) | std::uint32_t(ink.g) << 8 | std::uint32_t(ink.r) << 16;
  for (int x = 0; x < count; ++x, p += 4) {
    std::uint32_t v;
    // Going through memcpy puts no alignment demand on the row pointer.
    std::memcpy(&v, p, 4);
    v = (v & 0xFF000000u) | colour;
    std::memcpy(p, &v, 4);
  }
}

// Holds a reference to the target and a view of the clip list, owning neither, so both must
// outlive it. The clip rectangles must already lie inside the target. They should also be
// disjoint: a pixel in two of them is blended twice, which makes partial coverage too strong.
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
        // Coverage rows are packed, width bytes each. The pointer skips what the clip cuts off
        // above and to the left: an image at x = 10 under a clip starting at 14 begins at its
        // fifth byte.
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
  // Blends the pixels from x0 up to but not including x1. src[0] belongs to x0, not to the image's
  // left edge, and a null src stands for full coverage.
  void BlendRow(int y, int x0, int x1, const std::uint8_t* src, const Ink& ink) {
    if (x0 >= x1) return;
    BYTE* row = m_target.bits + std::ptrdiff_t(y) * m_target.stride;
    switch (m_target.bitsPerPixel) {
      case 32: BlendColours<4>(row, x0, x1, src, ink); break;
      case 24: BlendColours<3>(row, x0, x1, src, ink); break;
      // RenderText lets through only 8, 24 and 32 bits, so this branch is the 8-bit grey case.
      default:
        if (src) {
          BlendCoverage8(row + x0, src, x1 - x0, ink.grey);
        } else {
          // With coverage 255 the destination drops out of Mix and the result is the grey level
          // itself.
          for (int x = x0; x < x1; ++x) row[x] = Mix(ink.grey, row[x], 255);
        }
        break;
    }
  }

  // Four-byte pixels go to the whole-row routines, which leave alpha alone. The loop below
  // therefore serves the three-byte case, where src may still be null.
  template <int kBytes>
  static void BlendColours(BYTE* row, int x0, int x1, const std::uint8_t* src, const Ink& ink) {
    BYTE* p = row + std::ptrdiff_t(x0) * kBytes;
    if (kBytes == 4) {
      if (src)
        BlendCoverage32(p, src, x1 - x0, RGB(ink.r, ink.g, ink.b));
      else
        FillColour32(p, x1 - x0, ink);
      return;
    }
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

// Keeps to the bare formula, without shortcuts for zero coverage or vector steps, so that it can
// serve as the yardstick for the fast version.
void BlendCoverage32Reference(BYTE* pixels, const std::uint8_t* coverage, int count, COLORREF color) {
  const Ink ink = InkOf(color);
  for (int x = 0; x < count; ++x) {
    BYTE* p = pixels + 4 * std::ptrdiff_t(x);
    const int a = coverage[x];
    p[0] = Mix(ink.b, p[0], a);
    p[1] = Mix(ink.g, p[1], a);
    p[2] = Mix(ink.r, p[2], a);
  }
}

// The vector loop takes whole groups of four and leaves x at the first pixel not done, from where
// the plain loop finishes. With count 10 that is two groups and then two single pixels. Without
// SSE2 the plain loop does everything.
void BlendCoverage32(BYTE* pixels, const std::uint8_t* coverage, int count, COLORREF color) {
  const Ink ink = InkOf(color);
  int x = 0;
#if defined(__SSE2__)
  // Four pixels in 16-bit lanes. c * a + d * (255 - a) + 127 stays below
  // 65536, and (v * 0x8081) >> 23 is v / 255 for every 16-bit v.
  const __m128i colour = _mm_setr_epi16(ink.b, ink.g, ink.r, 0, ink.b, ink.g, ink.r, 0);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i reciprocal = _mm_set1_epi16(short(0x8081));
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaBytes = _mm_set1_epi32(int(0xFF000000u));
  // The low halves of the products are enough because the sum peaks at 255 * 255 + 127 = 65152.
  // The high half of the multiplication is already a shift by 16, and 7 more make 23. For c = 200,
  // d = 100, a = 128 the sum is 38427 and the result 150, as in Mix.
  const auto mix = [&](__m128i d, __m128i a) {
    const __m128i v =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(colour, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))), half);
    return _mm_srli_epi16(_mm_mulhi_epu16(v, reciprocal), 7);
  };
  const auto blend4 = [&](BYTE* p, std::uint32_t four) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Each coverage byte repeated over its pixel's four bytes, then widened.
    __m128i a = _mm_cvtsi32_si128(int(four));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);
    // Interleaving with zero widens bytes to 16-bit lanes, the first two pixels in lo and the last
    // two in hi; the pack below puts them back in order.
    const __m128i lo = mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero));
    const __m128i hi = mix(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero));
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    // The colour's fourth lane is 0, so the mix has pulled the alpha bytes towards 0. They are
    // taken from the old pixels instead.
    const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaBytes, mixed), _mm_and_si128(alphaBytes, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
  };
  for (; x + 4 <= count; x += 4) {
    std::uint32_t four;
    std::memcpy(&four, coverage + x, 4);
    // Four zero coverages would write back what is already there, so the group is skipped.
    if (four != 0) blend4(pixels + 4 * std::ptrdiff_t(x), four);
  }
#endif
  for (; x < count; ++x) {
    const int a = coverage[x];
    if (a == 0) continue;
    BYTE* p = pixels + 4 * std::ptrdiff_t(x);
    p[0] = Mix(ink.b, p[0], a);
    p[1] = Mix(ink.g, p[1], a);
    p[2] = Mix(ink.r, p[2], a);
  }
}

void BlendCoverage8Reference(BYTE* pixels, const std::uint8_t* coverage, int count, BYTE grey) {
  for (int x = 0; x < count; ++x) pixels[x] = Mix(grey, pixels[x], coverage[x]);
}

// Works down through ever smaller steps, all advancing x. With SSE2, a count of 31 is done as 16,
// 8, 4 and three single pixels.
void BlendCoverage8(BYTE* pixels, const std::uint8_t* coverage, int count, BYTE grey) {
  int x = 0;
#if defined(__SSE2__)
  // Sixteen pixels in two halves of 16-bit lanes, by the same arithmetic as
  // BlendCoverage32.
  const __m128i colour = _mm_set1_epi16(grey);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i reciprocal = _mm_set1_epi16(short(0x8081));
  const __m128i zero = _mm_setzero_si128();
  const auto mix = [&](__m128i d, __m128i a) {
    const __m128i v =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(colour, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))), half);
    return _mm_srli_epi16(_mm_mulhi_epu16(v, reciprocal), 7);
  };
  for (; x + 16 <= count; x += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + x));
    // The mask has one bit for each byte equal to zero, so 0xFFFF means all sixteen coverages are
    // empty.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero)) == 0xFFFF) continue;
    BYTE* p = pixels + x;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero));
    const __m128i hi = mix(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
  }
  // Glyph rows are short: eight and then four at a time before the rest.
  if (x + 8 <= count) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage + x));
    BYTE* p = pixels + x;
    const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i mixed = mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(mixed, zero));
    x += 8;
  }
  if (x + 4 <= count) {
    std::uint32_t four, old;
    std::memcpy(&four, coverage + x, 4);
    std::memcpy(&old, pixels + x, 4);
    // The upper lanes hold zeros and their results are discarded: only the low four bytes are
    // written back.
    const __m128i mixed = mix(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(old)), zero),
                              _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero));
    const std::uint32_t out = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, zero)));
    std::memcpy(pixels + x, &out, 4);
    x += 4;
  }
#endif
  for (; x < count; ++x) {
    const int a = coverage[x];
    if (a != 0) pixels[x] = Mix(grey, pixels[x], a);
  }
}

// Draws each line in a fixed order: background, glyphs, underline, mnemonic bars, strikeout. The
// background must come first or it would cover its own text. Other bit depths, a null target and
// an empty clip draw nothing.
void RenderText(FontInstance& font, const TextLayout& layout, POINT offset, const TextPaint& paint,
                std::span<const RECT> clip, const PixelTarget& target) {
  if (!target.bits || (target.bitsPerPixel != 8 && target.bitsPerPixel != 24 && target.bitsPerPixel != 32)) return;
  // Clip rectangles are trusted only inside the target.
  std::vector<RECT> inside;
  for (const RECT& c : clip) {
    // Rectangles are half-open, so right and bottom may equal the target's width and height. Those
    // left empty by the cut are dropped.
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
  // Boxes that merely touch at an edge do not meet. The second test matters when the clip has
  // gaps: with clips covering 0 to 10 and 50 to 60, a box from 20 to 30 lies within reach but
  // meets neither.
  const auto meets = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    if (l >= reach.right || r <= reach.left || t >= reach.bottom || b <= reach.top) return false;
    for (const RECT& c : inside)
      if (l < c.right && r > c.left && t < c.bottom && b > c.top) return true;
    return false;
  };
  // A rectangle that meets the target, with its edges brought into it.
  const auto fill = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, const Ink& with) {
    if (!meets(l, t, r, b)) return;
    // Clamping makes the narrowing to LONG lossless. It does not change what is drawn, as Painter
    // cuts the box to the clip rectangles anyway.
    const auto in = [](std::int64_t v, LONG lo, LONG hi) { return LONG(std::clamp<std::int64_t>(v, lo, hi)); };
    painter.Fill(RECT{in(l, reach.left, reach.right), in(t, reach.top, reach.bottom), in(r, reach.left, reach.right),
                      in(b, reach.top, reach.bottom)},
                 with);
  };
  RECT ink0{};
  // The box is taken relative to the pen and tested before a glyph is fetched. If the font cannot
  // give one, each glyph is fetched and tested by its own image box.
  const bool inkKnown = font.InkBox(&ink0);

  for (const LaidLine& line : layout.lines) {
    // Widened before adding, since the sum of two int coordinates might not fit an int.
    const std::int64_t left = std::int64_t(line.x) + offset.x;
    const std::int64_t top = std::int64_t(line.y) + offset.y;
    const std::int64_t baseline = top + layout.ascent;
    if (paint.opaque) fill(left, top, left + line.width, top + layout.lineHeight, InkOf(paint.background));
    for (const LaidSegment& segment : line.segments) {
      for (const ShapedGlyph& g : segment.glyphs) {
        // Glyph offsets count upwards while rows count downwards, hence the minus. With the
        // baseline at row 100, g.y = 3 and image.top = 12, the image starts at row 85.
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
    // The underline position counts downwards from the baseline; the strikeout position below
    // counts upwards and is subtracted.
    const std::int64_t underlineTop = baseline + metrics.underlinePosition;
    if (paint.underline && line.width > 0) {
      fill(left, underlineTop, left + line.width, underlineTop + metrics.underlineThickness, ink);
    }
    // Mnemonic bars do not depend on paint.underline, and their spans start from the line's left
    // edge.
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
