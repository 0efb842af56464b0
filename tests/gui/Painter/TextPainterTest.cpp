/*
 * Checks the text painters by painting into small in-memory bitmaps and reading the raw bytes
 * back, with no stored reference pictures. Expected results come from arithmetic on the
 * rectangles, from a second painting that must match, or from the box of lit pixels in one colour
 * channel. Target builds the bitmap and its font, Glow builds a configured painter, PainterPtr
 * gives the painter back through Release, and At, Pixels and BoxOf read the outcome. Painting can
 * leave a bitmap at 24 bits per pixel, so code that may meet one asks for the pixel format after
 * painting, not before. The last test writes PNG files to look at and checks just that they were
 * written.
 */
#include "gui/Painter/TextPainter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "PngOut.h"
#include "gui/graphics/image.h"

namespace {

using vcl::TBitmap;
using vcl::TColor;
using vcl::TRect;

using Pixel = std::array<std::uint8_t, 4>;

// Makes a 32-bit bitmap with all pixels set to `fill`, whose bytes are in memory order: blue,
// green, red, alpha. Format and size have to be set before the loop, because it writes four bytes
// per pixel straight into each row. The font is fixed here too, so that two targets painted with
// the same text can be compared byte for byte.
std::unique_ptr<TBitmap> Target(int w, int h, Pixel fill = {0, 0, 0, 0}) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(vcl::pf32bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<std::uint8_t*>(b->ScanLine(y));
    for (int x = 0; x < w; ++x) std::memcpy(row + 4 * x, fill.data(), 4);
  }
  vcl::TFont* font = b->Canvas()->Font();
  font->SetName(u"Arial");
  font->SetHeight(15);
  font->SetColor(vcl::clBlack);
  return b;
}

// Steps four bytes per pixel, so it holds for 32-bit bitmaps alone; on one that painting has
// turned 24-bit it would read the wrong pixel. The coordinates are not checked, so the caller
// keeps them inside the bitmap.
Pixel At(TBitmap* b, int x, int y) {
  Pixel p{};
  std::memcpy(p.data(), static_cast<std::uint8_t*>(b->ScanLine(y)) + 4 * x, 4);
  return p;
}

// Copies just the pixel bytes of each row, asking ScanLine row by row, so the result doesn't
// depend on how rows are padded or ordered in memory. A changed pixel format shows up as well,
// since the vector then has another length.
std::vector<std::uint8_t> Pixels(TBitmap* b) {
  std::vector<std::uint8_t> v;
  const int bytes = b->PixelFormat() == vcl::pf24bit ? 3 : 4;
  for (int y = 0; y < b->Height(); ++y) {
    const auto* row = static_cast<const std::uint8_t*>(b->ScanLine(y));
    v.insert(v.end(), row, row + bytes * b->Width());
  }
  return v;
}

// Box of the pixels whose channel `c` is above zero.
TRect BoxOf(TBitmap* b, int c) {
  // Starts inside out so that the first lit pixel sets all four sides. If none is lit it stays
  // (width, height, 0, 0), which is why tests take a Right of 0 to mean nothing was drawn. Right
  // and Bottom are one past the last lit pixel.
  TRect box(b->Width(), b->Height(), 0, 0);
  for (int y = 0; y < b->Height(); ++y) {
    for (int x = 0; x < b->Width(); ++x) {
      if (At(b, x, y)[c] == 0) continue;
      box.Left = std::min(box.Left, x);
      box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x + 1);
      box.Bottom = std::max(box.Bottom, y + 1);
    }
  }
  return box;
}

// The caller owns the result and must end it with Release, normally by putting it in a PainterPtr.
// The opacity is narrowed to a byte, so it has to be within 0 to 255.
TOuterGlowTextPainter* Glow(int radius, int x, int y, TColor color = 0xBFFFFF, int opacity = 192) {
  auto* p = new TOuterGlowTextPainter();
  p->m_radius = win::UINT(radius);
  p->m_offset = {x, y};
  p->m_color = color;
  p->m_opacity = win::BYTE(opacity);
  return p;
}

// Painters are given back through Release, not delete. That lets a PainterPtr hold the shared
// painter as well, which stays usable after the call.
struct Release {
  void operator()(TTextPainter* p) const { p->Release(); }
};
using PainterPtr = std::unique_ptr<TTextPainter, Release>;

TEST(TextPainterMeasure, GlowMarginsFollowRadiusAndOffset) {
  auto canvasOwner = Target(4, 4);
  vcl::TCanvas* canvas = canvasOwner->Canvas();
  TRect plain(5, 7, 5, 7);
  SharedTextPainter()->MeasureText(canvas, u"Monitor", plain, 0);
  ASSERT_GT(plain.Width(), 0);
  ASSERT_EQ(plain.Height(), 15);

  auto* radiate = new TRadiateTextPainter();
  radiate->m_radius = 3;
  struct Case {
    TTextPainter* painter;
    int grow;
  };
  PainterPtr r(radiate), og(Glow(3, 1, 1)), og0(Glow(0, 2, 2)), og4(Glow(4, 0, 0));
  // The growth is twice the radius plus the offset: radius 3 with offset 1 gives 2 * 3 + 1 = 7,
  // radius 0 with offset 2 gives 2. The shared painter adds nothing.
  const Case cases[] = {{radiate, 6}, {og.get(), 7}, {og0.get(), 2}, {og4.get(), 8}, {SharedTextPainter(), 0}};
  for (const Case& c : cases) {
    TRect wide(5, 7, 5, 7), narrow(5, 7, 5, 7);
    c.painter->MeasureText(canvas, u"Monitor", wide, 0);
    c.painter->MeasureText(canvas, "Monitor", narrow, 0);
    EXPECT_EQ(wide, TRect(5, 7, plain.Right + c.grow, plain.Bottom + c.grow)) << c.grow;
    EXPECT_EQ(narrow, wide);
    // Text that measures nothing gets no margin at all.
    TRect empty(5, 7, 50, 70);
    c.painter->MeasureText(canvas, u"", empty, 0);
    EXPECT_EQ(empty, TRect(5, 7, 5, 7)) << c.grow;
  }
}

// Every painter, target kind and mode, as one list of cases.
struct PaintCase {
  const char* name;
  // A factory, not a painter, so each case gets an instance of its own to release.
  std::function<TTextPainter*()> make;
  bool onCanvas;
  bool layer;
  bool alpha;
};

std::vector<PaintCase> AllPaintCases() {
  std::vector<PaintCase> cases;
  const std::pair<const char*, std::function<TTextPainter*()>> painters[] = {
      {"plain", [] { return SharedTextPainter(); }},
      {"radiate",
       [] {
         auto* p = new TRadiateTextPainter();
         p->m_radius = 3;
         return static_cast<TTextPainter*>(p);
       }},
      {"outer", [] { return static_cast<TTextPainter*>(Glow(3, 1, 1)); }},
      {"outer_r0", [] { return static_cast<TTextPainter*>(Glow(0, 2, 2)); }},
  };
  for (const auto& [name, make] : painters) {
    for (bool onCanvas : {false, true}) {
      for (int mode = 0; mode < 3; ++mode) {
        // Mode 0 sets neither flag, mode 1 alpha alone, mode 2 layer and alpha. Layer without
        // alpha is not among the cases. Four painters, two target kinds and three modes make 24.
        cases.push_back({name, make, onCanvas, mode == 2, mode != 0});
      }
    }
  }
  return cases;
}

// Ignores `c.make` and uses the painter passed in, so one painter can serve two cases.
void PaintCaseOn(const PaintCase& c, TTextPainter* p, TBitmap* target, const char16_t* text, const TRect& rect,
                 win::UINT format) {
  if (c.onCanvas)
    p->PaintText(target->Canvas(), text, rect, format, c.layer, c.alpha);
  else
    p->PaintText(target, text, rect, format, c.layer, c.alpha);
}

TEST(TextPainterPaint, FontColourIsRestoredAndNothingOutsideTheRectangleChanges) {
  for (const PaintCase& c : AllPaintCases()) {
    SCOPED_TRACE(std::string(c.name) + (c.onCanvas ? " canvas" : " bitmap") + (c.layer ? " layer" : "") +
                 (c.alpha ? " alpha" : ""));
    PainterPtr p(c.make());
    auto target = Target(160, 50, {40, 80, 120, 200});
    // Differs from the black set by Target, so a painter that put back a fixed colour would be
    // noticed.
    target->Canvas()->Font()->SetColor(0x123456);
    const TRect rect(10, 8, 110, 38);
    PaintCaseOn(c, p.get(), target.get(), u"Glow caption", rect, win::DT_SINGLELINE);
    EXPECT_EQ(target->Canvas()->Font()->Color(), TColor(0x123456));
    const int bytes = target->PixelFormat() == vcl::pf24bit ? 3 : 4;
    // A plain or straight blend onto the bitmap turns it 24-bit; only the
    // colour bytes are compared then.
    EXPECT_EQ(bytes == 3, !c.alpha && !c.layer && std::string(c.name) != "plain" && !c.onCanvas &&
                              std::string(c.name) != "outer_r0");
    bool changedInside = false;
    for (int y = 0; y < 50; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(target->ScanLine(y));
      for (int x = 0; x < 160; ++x) {
        const bool inside = rect.Contains(vcl::TPoint(x, y));
        const bool same = row[bytes * x] == 40 && row[bytes * x + 1] == 80 && row[bytes * x + 2] == 120 &&
                          (bytes == 3 || row[bytes * x + 3] == 200);
        if (!inside) {
          ASSERT_TRUE(same) << x << "," << y;
        }
        changedInside |= !same;
      }
    }
    // Without this, a painter that drew nothing would pass the check of the outside pixels.
    EXPECT_TRUE(changedInside);
  }
}

TEST(TextPainterPaint, CanvasAndBitmapTargetsGiveTheSamePixels) {
  for (const PaintCase& c : AllPaintCases()) {
    if (c.onCanvas) continue;
    SCOPED_TRACE(std::string(c.name) + (c.layer ? " layer" : "") + (c.alpha ? " alpha" : ""));
    PaintCase onCanvas = c;
    // Flips the target kind and nothing else, so any difference in the pixels comes from that
    // path.
    onCanvas.onCanvas = true;
    PainterPtr p(c.make());
    auto a = Target(120, 30, {200, 150, 100, 255});
    auto b = Target(120, 30, {200, 150, 100, 255});
    PaintCaseOn(c, p.get(), a.get(), u"Same pixels", TRect(4, 2, 116, 28), win::DT_CENTER | win::DT_SINGLELINE);
    PaintCaseOn(onCanvas, p.get(), b.get(), u"Same pixels", TRect(4, 2, 116, 28), win::DT_CENTER | win::DT_SINGLELINE);
    // A canvas blend goes through a 24-bit copy, so compare colour bytes.
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 120; ++x) {
        // The two bitmaps can end in different formats, so each needs its own step: pixel 10
        // starts at byte 30 in a 24-bit row and at byte 40 in a 32-bit one.
        const int ba = a->PixelFormat() == vcl::pf24bit ? 3 : 4, bb = b->PixelFormat() == vcl::pf24bit ? 3 : 4;
        const auto* pa = static_cast<const std::uint8_t*>(a->ScanLine(y)) + ba * x;
        const auto* pb = static_cast<const std::uint8_t*>(b->ScanLine(y)) + bb * x;
        ASSERT_EQ(std::vector<int>(pa, pa + 3), std::vector<int>(pb, pb + 3)) << x << "," << y;
      }
    }
  }
}

TEST(TextPainterPaint, AlphaTextOnATransparentBitmapStaysTransparentOutsideGlyphsAndGlow) {
  const int radius = 3;
  PainterPtr glow(Glow(radius, 1, 1, 0x00FFFF, 255));
  TTextPainter* plain = SharedTextPainter();
  auto target = Target(140, 40);
  auto textOnly = Target(140, 40);
  const TRect rect(5, 5, 135, 35);
  glow->PaintText(target.get(), u"Transparent", rect, win::DT_SINGLELINE, false, true);
  // Where the text alone lands: the text rectangle of the glow painter.
  plain->PaintText(textOnly.get(), u"Transparent", TRect(8, 8, 131, 31), win::DT_SINGLELINE, false, true);

  int glowOnly = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 140; ++x) {
      const Pixel p = At(target.get(), x, y);
      for (int k = 0; k < 3; ++k) ASSERT_LE(p[k], p[3]) << "premultiplied at " << x << "," << y;
      // A lit pixel lies within the radius of the text or of the text moved by the offset.
      bool nearInk = false;
      // The window joins two reaches. Around the text itself it is -3 to 3; for the glow moved by
      // +1 the ink lies at -4 to 2. Together that is -4 to 3, so a lit pixel at x = 20 needs ink
      // somewhere in columns 16 to 23.
      for (int dy = -radius - 1; dy <= radius && !nearInk; ++dy) {
        for (int dx = -radius - 1; dx <= radius && !nearInk; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx >= 0 && sy >= 0 && sx < 140 && sy < 40) nearInk = At(textOnly.get(), sx, sy)[3] > 0;
        }
      }
      if (!nearInk) {
        ASSERT_EQ(p[3], 0) << x << "," << y;
      }
      glowOnly += p[3] > 0 && At(textOnly.get(), x, y)[3] == 0;
    }
  }
  // Makes sure a glow was painted at all; the loop above would also accept the text alone.
  EXPECT_GT(glowOnly, 100);
  EXPECT_EQ(At(target.get(), 0, 0), (Pixel{0, 0, 0, 0}));
}

TEST(TextPainterPaint, OffsetMovesTheGlowNotTheText) {
  // Text in pure blue, glow in pure red: the red box is the glow's, the blue
  // box the text's.
  auto a = Target(160, 50), b = Target(160, 50);
  for (TBitmap* t : {a.get(), b.get()}) t->Canvas()->Font()->SetColor(vcl::clBlue);
  PainterPtr still(Glow(3, 0, 0, vcl::clRed, 255)), moved(Glow(3, 2, 2, vcl::clRed, 255));
  // Roomy enough that neither glow is cut, which the exact shift by 2 below depends on. With
  // format 0 the text sits at the top left, so the smaller text rectangle of the moved painter
  // leaves it in place.
  const TRect rect(10, 5, 150, 45);
  still->PaintText(a.get(), u"Offset", rect, 0, false, true);
  moved->PaintText(b.get(), u"Offset", rect, 0, false, true);
  const TRect glowA = BoxOf(a.get(), 2), glowB = BoxOf(b.get(), 2);
  EXPECT_EQ(glowB, TRect(glowA.Left + 2, glowA.Top + 2, glowA.Right + 2, glowA.Bottom + 2));
  EXPECT_EQ(BoxOf(a.get(), 0), BoxOf(b.get(), 0));

  // A rectangle that just fits: the moved glow is cut at its right and bottom edges.
  auto c = Target(160, 50);
  c->Canvas()->Font()->SetColor(vcl::clBlue);
  TRect tight(10, 5, 10, 5);
  moved->MeasureText(c->Canvas(), u"Offset", tight, 0);
  moved->PaintText(c.get(), u"Offset", tight, 0, false, true);
  // Channel 3 is alpha, so this box covers glow and text together.
  const TRect cut = BoxOf(c.get(), 3);
  EXPECT_LE(cut.Right, tight.Right);
  EXPECT_LE(cut.Bottom, tight.Bottom);
  EXPECT_GE(cut.Left, tight.Left);
}

TEST(TextPainterPaint, WithoutRadiusOnlyTheTextIsDrawnInTheShrunkRectangle) {
  for (bool alpha : {false, true}) {
    auto a = Target(120, 30, {255, 255, 255, 255}), b = Target(120, 30, {255, 255, 255, 255});
    PainterPtr glow(Glow(0, 2, 2, vcl::clRed));
    glow->PaintText(a.get(), u"Only text", TRect(0, 0, 100, 25), win::DT_RIGHT | win::DT_BOTTOM | win::DT_SINGLELINE,
                    false, alpha);
    // Radius 0 and offset 2 shrink 100 x 25 to 98 x 23. Aligning right and bottom makes the text
    // follow those edges, so a wrong shrink would move the pixels.
    SharedTextPainter()->PaintText(b.get(), u"Only text", TRect(0, 0, 98, 23),
                                   win::DT_RIGHT | win::DT_BOTTOM | win::DT_SINGLELINE, false, alpha);
    EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << alpha;
  }
}

TEST(TextPainterPaint, RectangleTooSmallForTheRadiusDrawsNothing) {
  for (bool onCanvas : {false, true}) {
    auto target = Target(60, 30, {1, 2, 3, 4});
    const std::vector<std::uint8_t> before = Pixels(target.get());
    PainterPtr glow(Glow(5, 1, 1));
    // The height of 30 is ample, so the width of 10 against the 11 needed is what stops the
    // painting.
    const TRect rect(0, 0, 10, 30);  // narrower than 2 * 5 + 1
    if (onCanvas)
      glow->PaintText(target->Canvas(), u"Hidden", rect, 0, false, true);
    else
      glow->PaintText(target.get(), u"Hidden", rect, 0, false, true);
    EXPECT_EQ(Pixels(target.get()), before) << onCanvas;
  }
}

TEST(TextPainterPaint, GlowOfRadiusZeroIsTheTextShape) {
  auto a = Target(100, 20), b = Target(100, 20);
  // Black text would leave the colour bytes of a transparent black bitmap at zero; white makes
  // them part of the comparison.
  for (TBitmap* t : {a.get(), b.get()}) t->Canvas()->Font()->SetColor(vcl::clWhite);
  PainterPtr radiate(new TRadiateTextPainter());
  radiate->PaintText(a.get(), u"Shape", TRect(0, 0, 100, 20), 0, false, true);
  SharedTextPainter()->PaintText(b.get(), u"Shape", TRect(0, 0, 100, 20), 0, false, true);
  EXPECT_EQ(Pixels(a.get()), Pixels(b.get()));
  // Two untouched bitmaps would be equal too, so this asks for some ink.
  EXPECT_NE(BoxOf(a.get(), 3).Right, 0);
}

TEST(TextPainterPaint, LayerModeReplacesTheRectangle) {
  auto target = Target(120, 30, {10, 20, 30, 255});
  PainterPtr glow(Glow(2, 1, 1, vcl::clRed, 255));
  glow->PaintText(target.get(), u"Layer", TRect(10, 0, 110, 30), 0, true, true);
  // The last pixel inside the rectangle, as its right and bottom edges are exclusive; (9, 0) below
  // is the first one outside on the left.
  EXPECT_EQ(At(target.get(), 109, 29), (Pixel{0, 0, 0, 0}));  // replaced by the transparent layer
  EXPECT_EQ(At(target.get(), 9, 0), (Pixel{10, 20, 30, 255}));
  EXPECT_GT(BoxOf(target.get(), 2).Right, 10);  // red glow
}

TEST(TextPainterRelease, SharedPainterSurvivesGlowPaintersDoNot) {
  TTextPainter* shared = SharedTextPainter();
  shared->Release();
  shared->Release();
  EXPECT_EQ(SharedTextPainter(), shared);
  auto target = Target(50, 20);
  // Painting after two extra releases shows that the object still works, not merely that the
  // pointer is the same.
  shared->PaintText(target.get(), u"ok", TRect(0, 0, 50, 20), 0, false, true);
  EXPECT_GT(BoxOf(target.get(), 3).Right, 0);
  // Destroyed with its factory and cached kernel (the leak checker would see it otherwise).
  TOuterGlowTextPainter* glow = Glow(4, 0, 0);
  glow->PaintText(target.get(), u"ok", TRect(0, 0, 50, 20), 0, false, true);
  glow->Release();
  auto* radiate = new TRadiateTextPainter();
  // Released without having painted, unlike the glow painter above.
  radiate->Release();
}

TEST(TextPainterPictures, GlowCaptionsRenderToPng) {
  const std::filesystem::path dir = std::filesystem::path(VORLANE_BINARY_DIR) / "glow_captions";
  std::filesystem::create_directories(dir);
  struct Caption {
    const char* file;
    const char16_t* text;
    int radius, x, y, spread, opacity;
    TColor glowColor, textColor;
    Pixel background;
  };
  const Caption captions[] = {
      {"default_on_dark.png", u"Settings and status", 3, 1, 1, 0, 192, 0xBFFFFF, vcl::clBlack, {40, 30, 30, 255}},
      {"wide_spread.png", u"Matrix controller", 6, 0, 0, 128, 255, vcl::clAqua, vcl::clNavy, {255, 255, 255, 255}},
      {"transparent.png", u"Alpha text 123", 4, 2, 2, 0, 255, vcl::clWhite, vcl::clRed, {0, 0, 0, 0}},
  };
  for (const Caption& c : captions) {
    auto target = Target(200, 40, c.background);
    target->Canvas()->Font()->SetColor(c.textColor);
    PainterPtr glow(Glow(c.radius, c.x, c.y, c.glowColor, c.opacity));
    // PainterPtr holds the base type, so the cast is needed to reach the field; it is valid
    // because Glow made the object. The spread has to be set before PaintText to have an effect on
    // the picture.
    static_cast<TOuterGlowTextPainter*>(glow.get())->m_spread = win::BYTE(c.spread);
    glow->PaintText(target.get(), c.text, TRect(4, 4, 196, 36), win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE,
                    false, true);
    EXPECT_TRUE(WritePng(target.get(), (dir / c.file).string()));
    EXPECT_TRUE(WritePng(target.get(), (dir / (std::string("x4_") + c.file)).string(), 4));
  }
}

}  // namespace
