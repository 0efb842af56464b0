// The fast passes that turn text into a premultiplied image must give the
// same bytes as the straightforward per-pixel rule (RenderTextImageReference):
// the rectangle filled with the font colour, the text drawn white on black
// into a mask, each pixel scaled by the mask's blue byte, alpha the coverage.
// Texts, fonts, colours, sizes, flags and backgrounds vary over a table and
// over seeded random captions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gui/Painter/TextPainter.h"
#include "gui/graphics/image.h"

namespace {

using vcl::TBitmap;
using vcl::TColor;
using vcl::TRect;

// A 32-bit bitmap of random bytes (alpha included), so that a pass that
// leaves a pixel alone or writes one it should not shows up.
std::unique_ptr<TBitmap> Noise(int w, int h, std::uint32_t seed) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(vcl::pf32bit);
  b->SetSize(w, h);
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<std::uint8_t*>(b->ScanLine(y));
    for (int x = 0; x < 4 * w; ++x) row[x] = std::uint8_t(random());
  }
  return b;
}

void SetFont(TBitmap* b, const char16_t* name, int height, TColor color, vcl::TFontStyles style) {
  vcl::TFont* font = b->Canvas()->Font();
  font->SetName(name);
  font->SetHeight(height);
  font->SetColor(color);
  font->SetStyle(style);
}

// The pixel bytes row by row, 3 or 4 per pixel as the format has them (a
// straight blend leaves a bitmap target pf24bit), led by the format.
std::vector<std::uint8_t> Bytes(TBitmap* b) {
  const bool threeBytes = b->PixelFormat() == vcl::pf24bit;
  std::vector<std::uint8_t> v{std::uint8_t(threeBytes ? 3 : 4)};
  for (int y = 0; y < b->Height(); ++y) {
    const auto* row = static_cast<const std::uint8_t*>(b->ScanLine(y));
    v.insert(v.end(), row, row + (threeBytes ? 3 : 4) * b->Width());
  }
  return v;
}

// Index of the first differing byte, or -1.
long FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return long(i);
  }
  return -1;
}

// Pixels with any coverage in an image made by the reference rule.
int InkedPixels(TBitmap* image) {
  int n = 0;
  for (int y = 0; y < image->Height(); ++y) {
    const auto* row = static_cast<const std::uint8_t*>(image->ScanLine(y));
    for (int x = 0; x < image->Width(); ++x) n += row[4 * x + 3] != 0;
  }
  return n;
}

constexpr win::UINT kCentred = win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE;

struct TextCase {
  const char16_t* text;
  const char16_t* face;
  int height;
  TColor color;
  vcl::TFontStyles style;
  int w, h;  // the rectangle
  win::UINT format;
};

const vcl::TFontStyles kPlain{};
const vcl::TFontStyles kUnderline{vcl::fsUnderline};
const vcl::TFontStyles kBoldItalicStrike{vcl::fsBold, vcl::fsItalic, vcl::fsStrikeOut};

// Colours with every byte value class: black, white, greys, saturated and
// odd ones, and one with bits above the colour that the brush drops.
const TextCase kCases[] = {
    {u"Minimize", u"Arial", 15, 0xD2D2D2, kPlain, 120, 32, kCentred},
    {u"Network status: good", u"Arial", 15, vcl::clBlack, kPlain, 200, 30, kCentred},
    {u"Network status: good", u"Arial", 15, vcl::clWhite, kPlain, 200, 30, kCentred},
    {u"Disabled", u"Arial", 15, vcl::clGrayText, kPlain, 120, 32, kCentred},
    {u"Odd colour", u"Arial", 13, 0x123456, kPlain, 97, 21, kCentred},
    {u"Saturated", u"Arial", 24, 0x0000FF, kBoldItalicStrike, 160, 40, win::DT_LEFT | win::DT_TOP},
    {u"Saturated", u"Arial", 24, 0x00FF00, kPlain, 160, 40, win::DT_RIGHT | win::DT_BOTTOM | win::DT_SINGLELINE},
    {u"Saturated", u"Arial", 24, 0xFF0000, kUnderline, 160, 40, kCentred},
    {u"High bits", u"Arial", 15, 0x7F80FF01, kPlain, 90, 20, kCentred},
    {u"&File and &Edit", u"Arial", 15, 0xBFFFFF, kPlain, 150, 24, win::DT_SINGLELINE},
    {u"Wrapped text over several lines of a narrow box", u"Arial", 12, 0x3366CC, kPlain, 70, 60,
     win::DT_WORDBREAK | win::DT_CENTER},
    {u"Clipped at the edges of a small rectangle", u"Arial", 18, 0x8040C0, kPlain, 37, 11, kCentred},
    {u"No clip", u"Arial", 18, 0x408040, kPlain, 20, 9, win::DT_NOCLIP | win::DT_SINGLELINE},
    {u"Gr\u00FC\u00DFe \u00E9t\u00E9", u"Arial", 9, 0xFEFEFE, kPlain, 80, 14, kCentred},
    {u"x", u"Arial", 15, 0x010101, kPlain, 1, 1, 0},
    {u"Odd width", u"Arial", 15, 0x808080, kPlain, 3, 15, 0},
    {u"", u"Arial", 15, 0x123456, kPlain, 40, 20, kCentred},
    {u"Nothing", u"Arial", 15, 0x123456, kPlain, 0, 20, kCentred},
    {u"Nothing", u"Arial", 15, 0x123456, kPlain, 20, 0, kCentred},
    {u"Negative", u"Arial", 15, 0x123456, kPlain, -5, 20, kCentred},
};

// Seeded random captions of printable characters in random colours, sizes and
// rectangles, appended to the table.
std::vector<TextCase> AllCases(std::vector<std::u16string>& texts) {
  std::vector<TextCase> cases(std::begin(kCases), std::end(kCases));
  std::mt19937 random(20261216);
  texts.resize(24);
  for (std::u16string& text : texts) {
    const int length = 1 + int(random() % 30);
    for (int i = 0; i < length; ++i) text.push_back(char16_t(u' ' + random() % 95));
    const int height = 8 + int(random() % 20);
    const win::UINT formats[] = {kCentred, 0, win::DT_WORDBREAK, win::DT_RIGHT | win::DT_SINGLELINE};
    cases.push_back({text.c_str(), u"Arial", height, TColor(random() & 0xFFFFFF), kPlain, 1 + int(random() % 220),
                     1 + int(random() % 50), formats[random() % 4]});
  }
  return cases;
}

std::string Describe(const TextCase& c) {
  std::string s;
  for (const char16_t* p = c.text; *p; ++p) s.push_back(*p < 128 ? char(*p) : '?');
  return "\"" + s + "\" height " + std::to_string(c.height) + " colour " + std::to_string(c.color) + " rect " +
         std::to_string(c.w) + "x" + std::to_string(c.h) + " format " + std::to_string(c.format);
}

// RenderTextImage against the reference on bitmaps of random bytes, for the
// rectangle the size of the bitmap and for rectangles wider, narrower,
// shorter and reaching out to the left and top.
TEST(TextImageFastPath, RenderTextImageEqualsTheReferenceRule) {
  std::vector<std::u16string> texts;
  int inked = 0;
  std::uint32_t seed = 1;
  for (const TextCase& c : AllCases(texts)) {
    struct Shape {
      int bw, bh;  // the bitmap
      TRect rect;
    };
    const Shape shapes[] = {
        {c.w, c.h, TRect(0, 0, c.w, c.h)},
        {c.w + 7, c.h + 3, TRect(0, 0, c.w, c.h)},
        {std::max(c.w - 5, 0), std::max(c.h - 2, 0), TRect(0, 0, c.w, c.h)},
        {c.w, c.h, TRect(-4, -3, c.w, c.h)},
    };
    for (const Shape& s : shapes) {
      auto fast = Noise(s.bw, s.bh, seed);
      auto reference = Noise(s.bw, s.bh, seed);
      ++seed;
      SetFont(fast.get(), c.face, c.height, c.color, c.style);
      SetFont(reference.get(), c.face, c.height, c.color, c.style);
      RenderTextImage(fast.get(), c.text, s.rect, c.format);
      RenderTextImageReference(reference.get(), c.text, s.rect, c.format);
      const long at = FirstDifference(Bytes(fast.get()), Bytes(reference.get()));
      EXPECT_EQ(at, -1) << Describe(c) << " bitmap " << s.bw << "x" << s.bh << " rect " << s.rect.Left << ","
                        << s.rect.Top;
      inked += InkedPixels(reference.get());
    }
  }
  // The table draws text, not only empty rectangles.
  EXPECT_GT(inked, 1000);
}

// The narrow (UTF-8) form takes the same path.
TEST(TextImageFastPath, NarrowTextEqualsTheReferenceRule) {
  const char* texts[] = {"Minimize",
                         "Gr\xC3\xBC\xC3\x9F"
                         "e",
                         "", "a b c d e f g h i j k l m n o p"};
  std::uint32_t seed = 99;
  for (const char* text : texts) {
    auto fast = Noise(130, 28, seed);
    auto reference = Noise(130, 28, seed);
    ++seed;
    SetFont(fast.get(), u"Arial", 16, 0x4080C0, kPlain);
    SetFont(reference.get(), u"Arial", 16, 0x4080C0, kPlain);
    RenderTextImage(fast.get(), text, TRect(0, 0, 130, 28), kCentred);
    RenderTextImageReference(reference.get(), text, TRect(0, 0, 130, 28), kCentred);
    EXPECT_EQ(FirstDifference(Bytes(fast.get()), Bytes(reference.get())), -1) << text;
  }
}

// What PaintText must do in its alpha and layer modes, built from the
// reference rule: the text image of the rectangle, then composited over the
// target or put in place of the rectangle.
template <class Char>
void ReferencePaint(TBitmap* target, bool onCanvas, const Char* text, const TRect& rect, win::UINT format, bool layer,
                    bool alpha) {
  vcl::TCanvas* canvas = target->Canvas();
  if (!alpha && !layer) {
    DrawPlainText(canvas, text, rect, format);
    return;
  }
  std::unique_ptr<TBitmap> image = NewTextBitmap(canvas, rect);
  RenderTextImageReference(image.get(), text, TRect(0, 0, rect.Width(), rect.Height()), format);
  if (layer)
    gs::CopyBitmapToCanvas(canvas, rect, image.get(), vcl::TPoint(0, 0));
  else if (onCanvas)
    gs::AlphaBlendOntoCanvas(canvas, rect, image.get(), vcl::TPoint(0, 0), 255);
  else
    gs::AlphaBlendBitmapClipped(target, rect, image.get(), vcl::TPoint(0, 0), 255);
}

// The plain painter, whose image is made in place without a mask, against
// the reference on noisy targets: every case, both target kinds, every mode,
// the rectangle inside the target and reaching over its edges. Layer mode
// puts the image itself in the target, so the image is compared byte for
// byte there.
// A painter's target and the reference rule's: the same noise, each with the
// case's font in `color`; every call takes the next seed.
struct Targets {
  std::unique_ptr<TBitmap> fast, reference;
};
Targets NoisyTargets(const TextCase& c, TColor color, int w, int h, std::uint32_t& seed) {
  Targets t{Noise(w, h, seed), Noise(w, h, seed)};
  ++seed;
  SetFont(t.fast.get(), c.face, c.height, color, c.style);
  SetFont(t.reference.get(), c.face, c.height, color, c.style);
  return t;
}

TEST(TextImageFastPath, PlainPainterEqualsTheReferenceRule) {
  std::vector<std::u16string> texts;
  std::uint32_t seed = 5000;
  for (const TextCase& c : AllCases(texts)) {
    const TRect rects[] = {TRect(6, 4, 6 + c.w, 4 + c.h), TRect(-9, -2, c.w - 9, c.h - 2)};
    for (const TRect& rect : rects) {
      for (bool onCanvas : {false, true}) {
        for (int mode = 0; mode < 3; ++mode) {
          const bool layer = mode == 2, alpha = mode != 0;
          auto [fast, reference] = NoisyTargets(c, c.color, std::max(c.w, 0) + 12, std::max(c.h, 0) + 8, seed);
          if (onCanvas)
            SharedTextPainter()->PaintText(fast->Canvas(), c.text, rect, c.format, layer, alpha);
          else
            SharedTextPainter()->PaintText(fast.get(), c.text, rect, c.format, layer, alpha);
          ReferencePaint(reference.get(), onCanvas, c.text, rect, c.format, layer, alpha);
          EXPECT_EQ(FirstDifference(Bytes(fast.get()), Bytes(reference.get())), -1)
              << Describe(c) << " at " << rect.Left << "," << rect.Top << (onCanvas ? " canvas" : " bitmap")
              << " layer " << layer << " alpha " << alpha;
          // The target's font colour is left as it was.
          EXPECT_EQ(fast->Canvas()->Font()->Color(), c.color);
        }
      }
    }
  }
}

// The painter's image is made in place in a new bitmap: painting twice with
// the same painter, and with the narrow form, gives the reference each time.
TEST(TextImageFastPath, RepeatedAndNarrowPaintsEqualTheReferenceRule) {
  auto fast = Noise(140, 40, 7);
  auto reference = Noise(140, 40, 7);
  SetFont(fast.get(), u"Arial", 15, 0xD2D2D2, kPlain);
  SetFont(reference.get(), u"Arial", 15, 0xD2D2D2, kPlain);
  const TRect rect(10, 4, 130, 36);
  for (int i = 0; i < 3; ++i) {
    SharedTextPainter()->PaintText(fast.get(), "Minimize", rect, kCentred, false, true);
    ReferencePaint(reference.get(), false, "Minimize", rect, kCentred, false, true);
    SharedTextPainter()->PaintText(fast.get(), u"Restore", rect, kCentred, true, true);
    ReferencePaint(reference.get(), false, u"Restore", rect, kCentred, true, true);
    EXPECT_EQ(FirstDifference(Bytes(fast.get()), Bytes(reference.get())), -1) << "round " << i;
  }
}

// The glow painters as the rule spells them out, from the module's building
// blocks: a black mask with the text inset by the radius, the glow coloured
// into it by ColorizeGlow, composited over the whole rectangle; then, for the
// outer glow, the text over it in the remembered font colour.
template <class Char>
void ReferenceGlow(TRadiateTextPainter& painter, TBitmap* target, bool onCanvas, const Char* text, const TRect& rect,
                   win::UINT format, bool layer, bool alpha) {
  vcl::TCanvas* canvas = target->Canvas();
  const int r = int(painter.m_radius), w = rect.Width(), h = rect.Height();
  std::unique_ptr<TBitmap> mask = NewGlowMask(canvas, rect);
  DrawPlainText(mask->Canvas(), text, TRect(r, r, w - r, h - r), format);
  painter.ColorizeGlow(mask.get(), TRect(0, 0, w, h), alpha, canvas->Font()->Color());
  if (layer)
    gs::CopyBitmapToCanvas(canvas, rect, mask.get(), vcl::TPoint(0, 0));
  else if (alpha && onCanvas)
    gs::AlphaBlendOntoCanvas(canvas, rect, mask.get(), vcl::TPoint(0, 0), 255);
  else if (alpha)
    gs::AlphaBlendBitmapClipped(target, rect, mask.get(), vcl::TPoint(0, 0), 255);
  else if (onCanvas)
    gs::BlendOntoCanvas(canvas, rect, mask.get(), vcl::TPoint(0, 0), 255);
  else
    gs::BlendBitmapClipped(target, rect, mask.get(), vcl::TPoint(0, 0), 255);
}

template <class Char>
void ReferenceOuterGlow(TOuterGlowTextPainter& painter, TBitmap* target, bool onCanvas, const Char* text,
                        const TRect& rect, win::UINT format, bool alpha) {
  vcl::TCanvas* canvas = target->Canvas();
  const int r = int(painter.m_radius), x = painter.m_offset.x, y = painter.m_offset.y;
  TRect textRect(rect.Left + r, rect.Top + r, rect.Right - r - x, rect.Bottom - r - y);
  if (textRect.Right < textRect.Left) textRect.Right = textRect.Left;
  if (textRect.Bottom < textRect.Top) textRect.Bottom = textRect.Top;
  const TColor fontColor = canvas->Font()->Color();
  canvas->Font()->SetColor(painter.m_color);
  if (r > 0) {
    ReferenceGlow(painter, target, onCanvas, text, TRect(rect.Left + x, rect.Top + y, rect.Right, rect.Bottom), format,
                  false, alpha);
  }
  canvas->Font()->SetColor(fontColor);
  ReferencePaint(target, onCanvas, text, textRect, format, false, alpha);
}

// The glow painters, whose glow is worked out only around the text, against
// the rule on noisy targets: every case with radii, offsets, strengths and
// spreads in turn, both target kinds, with and without alpha, the rectangle
// inside the target and reaching over its edges; the radiate painter alone in
// every mode.
TEST(TextImageFastPath, GlowPaintersEqualTheReferenceRule) {
  std::vector<std::u16string> texts;
  std::uint32_t seed = 9000;
  struct Glow {
    win::UINT radius;
    win::POINT offset;
    win::BYTE opacity, spread;
    TColor color;
  };
  const Glow glows[] = {{3, {1, 1}, 192, 0, 0xBFFFFF},      {1, {0, 0}, 255, 255, 0x000000},
                        {5, {2, -1}, 128, 64, 0x3060F0},    {0, {2, 2}, 255, 0, 0xFFFFFF},
                        {8, {-3, 2}, 255, 128, 0x7F80FF01}, {2, {0, 3}, 17, 200, vcl::clGrayText}};
  int index = 0;
  for (const TextCase& c : AllCases(texts)) {
    const Glow& g = glows[index++ % std::size(glows)];
    const TRect rects[] = {TRect(6, 4, 6 + c.w + 2 * int(g.radius), 4 + c.h + 2 * int(g.radius)),
                           TRect(-9, -2, c.w - 9, c.h - 2)};
    for (const TRect& rect : rects) {
      const int tw = std::max(rect.Right, 0) + 12, th = std::max(rect.Bottom, 0) + 8;
      for (bool onCanvas : {false, true}) {
        for (bool alpha : {true, false}) {
          auto [fast, reference] = NoisyTargets(c, c.color, tw, th, seed);
          auto painter = std::make_unique<TOuterGlowTextPainter>();
          painter->m_radius = g.radius;
          painter->m_offset = g.offset;
          painter->m_opacity = g.opacity;
          painter->m_spread = g.spread;
          painter->m_color = g.color;
          if (onCanvas)
            painter->PaintText(fast->Canvas(), c.text, rect, c.format, false, alpha);
          else
            painter->PaintText(fast.get(), c.text, rect, c.format, false, alpha);
          ReferenceOuterGlow(*painter, reference.get(), onCanvas, c.text, rect, c.format, alpha);
          EXPECT_EQ(FirstDifference(Bytes(fast.get()), Bytes(reference.get())), -1)
              << Describe(c) << " radius " << g.radius << " at " << rect.Left << "," << rect.Top
              << (onCanvas ? " canvas" : " bitmap") << " alpha " << alpha;
          EXPECT_EQ(fast->Canvas()->Font()->Color(), c.color);
        }
      }
      // The radiate painter alone, in layer mode too.
      for (int mode = 0; mode < 3; ++mode) {
        const bool layer = mode == 2, alpha = mode != 0;
        auto [fast, reference] = NoisyTargets(c, g.color, tw, th, seed);
        auto painter = std::make_unique<TRadiateTextPainter>();
        painter->m_radius = g.radius;
        painter->m_opacity = g.opacity;
        painter->m_spread = g.spread;
        painter->PaintText(fast.get(), c.text, rect, c.format, layer, alpha);
        ReferenceGlow(*painter, reference.get(), false, c.text, rect, c.format, layer, alpha);
        EXPECT_EQ(FirstDifference(Bytes(fast.get()), Bytes(reference.get())), -1)
            << Describe(c) << " radiate, radius " << g.radius << " at " << rect.Left << "," << rect.Top << " layer "
            << layer << " alpha " << alpha;
      }
    }
  }
}

// Glow painters drawing the same caption again, and then with one thing
// changed at a time (text, font, size, style, colour, glow settings, format,
// rectangle size, narrow text), give the rule each time: a glow kept from an
// earlier draw serves only the very same draw.
TEST(TextImageFastPath, RepeatedGlowPaintsEqualTheReferenceRule) {
  auto fast = Noise(260, 60, 11);
  auto reference = Noise(260, 60, 11);
  TOuterGlowTextPainter painter, other;
  painter.m_radius = other.m_radius = 3;
  painter.m_offset = other.m_offset = {1, 1};
  struct Draw {
    const char16_t* text;
    const char16_t* face;
    int height;
    vcl::TFontStyles style;
    TColor color;  // the glow's
    win::UINT radius;
    win::BYTE opacity, spread;
    win::UINT format;
    TRect rect;
    bool narrow;
    bool otherPainter;
  };
  const TRect caption(0, 0, 200, 30);
  const Draw draws[] = {
      {u"Network status: good", u"Arial", 15, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, caption, false, false},
      {u"Network status: good", u"Arial", 15, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, caption, false, false},
      {u"Network status: good", u"Arial", 15, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, caption, false, true},
      {u"Network status: bad", u"Arial", 15, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, caption, false, false},
      {u"Network status: good", u"DejaVu Serif", 15, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, caption, false, false},
      {u"Network status: good", u"Arial", 16, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, caption, false, false},
      {u"Network status: good", u"Arial", 15, kBoldItalicStrike, 0xBFFFFF, 3, 255, 0, kCentred, caption, false, false},
      {u"Network status: good", u"Arial", 15, kPlain, 0x2040FF, 3, 255, 0, kCentred, caption, false, false},
      {u"Network status: good", u"Arial", 15, kPlain, 0xBFFFFF, 4, 255, 0, kCentred, caption, false, false},
      {u"Network status: good", u"Arial", 15, kPlain, 0xBFFFFF, 3, 100, 0, kCentred, caption, false, false},
      {u"Network status: good", u"Arial", 15, kPlain, 0xBFFFFF, 3, 255, 90, kCentred, caption, false, false},
      {u"Network status: good", u"Arial", 15, kPlain, 0xBFFFFF, 3, 255, 0, win::DT_SINGLELINE, caption, false, false},
      {u"Network status: good", u"Arial", 15, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, TRect(10, 5, 230, 45), false,
       false},
      {u"Network status: good", u"Arial", 15, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, caption, true, false},
      {u"A much larger caption", u"Arial", 30, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, TRect(2, 1, 258, 59), false,
       false},
      // A mask of more pixels than is kept between draws: the text is still
      // made from it after the glow.
      {u"A caption in a large rectangle", u"Arial", 40, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, TRect(-70, -25, 330, 85),
       false, false},
      {u"Network status: good", u"Arial", 15, kPlain, 0xBFFFFF, 3, 255, 0, kCentred, caption, false, false},
  };
  int index = 0;
  for (const Draw& d : draws) {
    for (TBitmap* b : {fast.get(), reference.get()}) SetFont(b, d.face, d.height, vcl::clBlack, d.style);
    TOuterGlowTextPainter& p = d.otherPainter ? other : painter;
    p.m_color = d.color;
    p.m_radius = d.radius;
    p.m_opacity = d.opacity;
    p.m_spread = d.spread;
    std::string narrow;
    for (const char16_t* c = d.text; *c; ++c) narrow.push_back(char(*c));
    if (d.narrow) {
      p.PaintText(fast.get(), narrow.c_str(), d.rect, d.format, false, true);
      ReferenceOuterGlow(p, reference.get(), false, narrow.c_str(), d.rect, d.format, true);
    } else {
      p.PaintText(fast.get(), d.text, d.rect, d.format, false, true);
      ReferenceOuterGlow(p, reference.get(), false, d.text, d.rect, d.format, true);
    }
    EXPECT_EQ(FirstDifference(Bytes(fast.get()), Bytes(reference.get())), -1) << "draw " << index;
    ++index;
  }
}

// A factory of a kernel of its own (flat, full weight over the whole square):
// a painter using it gets its glows from that kernel, never one kept from a
// painter with the standard kernel and the same settings.
class FlatFilterFactory : public OuterGlowFilterFactory {
 public:
  Filter* GetFilter(std::uint32_t r, std::uint32_t) override {
    const int size = 2 * int(r) + 1;
    IntensityPlane weights = AllocPlane(size, size);
    for (int i = 0; i < size; ++i)
      for (int j = 0; j < size; ++j) weights[i][j] = 255;
    return new NeighborWeightedFilter(weights, int(r), int(r), 255);
  }
  void ReleaseFilter(Filter* filter) override { delete filter; }
};

TEST(TextImageFastPath, GlowOfAnotherFactoryIsItsOwn) {
  TOuterGlowTextPainter standard, flat;
  flat.m_factory = std::make_unique<FlatFilterFactory>();
  for (TOuterGlowTextPainter* p : {&standard, &flat, &standard, &flat}) {
    p->m_radius = 3;
    auto fast = Noise(200, 30, 3);
    auto reference = Noise(200, 30, 3);
    SetFont(fast.get(), u"Arial", 15, vcl::clBlack, kPlain);
    SetFont(reference.get(), u"Arial", 15, vcl::clBlack, kPlain);
    p->PaintText(fast.get(), u"Network status: good", TRect(0, 0, 200, 30), kCentred, false, true);
    ReferenceOuterGlow(*p, reference.get(), false, u"Network status: good", TRect(0, 0, 200, 30), kCentred, true);
    EXPECT_EQ(FirstDifference(Bytes(fast.get()), Bytes(reference.get())), -1) << (p == &flat ? "flat" : "standard");
  }
}

}  // namespace
