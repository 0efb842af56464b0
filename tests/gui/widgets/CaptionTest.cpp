// Caption layout of windowless controls and the glow text effect painter.
#include "WidgetsTestUtil.h"

#include <string>
#include <vector>

namespace gs {
namespace {

using testing::MakeSolid;
using testing::Pixel;
using testing::PixelAt;
using vcl::TBitmap;
using vcl::TRect;

// A painter that measures every text as a fixed size and records where it
// was asked to paint.
class FakePainter : public TTextPainter {
 public:
  // Height given back for every text. Tests set it before DrawCaption to make the caption lower or
  // taller than its control.
  int measuredHeight = 30;
  std::vector<TRect> painted;
  std::vector<win::UINT> flags;
  void PaintText(TBitmap*, const char16_t*, const TRect& rect, win::UINT format, bool layer, bool alpha) override {
    // Every caption in these tests must be painted without a layer and with alpha, so the two
    // expectations run on each call.
    EXPECT_FALSE(layer);
    EXPECT_TRUE(alpha);
    painted.push_back(rect);
    flags.push_back(format);
  }
  int MeasureText(vcl::TCanvas*, const char16_t*, TRect& rect, win::UINT) override {
    // Only Bottom is changed. Right keeps what the caller passed in, so the tests look at vertical
    // placement alone.
    rect.Bottom = rect.Top + measuredHeight;
    return measuredHeight;
  }
};

// Returns the same painter for every state, so a raised and a disabled caption are both recorded
// in painter.
class CaptionWidget : public WdgCustomControl {
 public:
  FakePainter painter;
  TTextPainter* GetTextPainter(int) override { return &painter; }
};

TEST(CaptionLayout, DrawTextFlagsCombineAlignmentLayoutAndWrap) {
  struct Case {
    vcl::TAlignment alignment;
    vcl::TTextLayout layout;
    bool wrap;
    win::UINT flags;
  };
  // Each value is a sum of DT_ bits: 0x2C is DT_SINGLELINE 0x20, DT_BOTTOM 0x08 and DT_VCENTER
  // 0x04; 0x15 is DT_WORDBREAK 0x10, DT_VCENTER and DT_CENTER 0x01; 0x12 is DT_WORDBREAK and
  // DT_RIGHT 0x02; 0x26 is DT_SINGLELINE, DT_VCENTER and DT_RIGHT.
  const Case cases[] = {
      {vcl::taLeftJustify, vcl::tlBottom, false, 0x2C},  // single lines always carry DT_VCENTER
      {vcl::taCenter, vcl::tlCenter, true, 0x15},
      {vcl::taRightJustify, vcl::tlTop, true, 0x12},
      {vcl::taRightJustify, vcl::tlTop, false, 0x26},
  };
  for (const Case& c : cases) {
    CaptionWidget w;
    w.SetAlignment(c.alignment);
    w.SetLayout(c.layout);
    w.SetWordWrap(c.wrap);
    EXPECT_EQ(w.DrawTextFlags(), c.flags);
  }
}

TEST(CaptionLayout, WrappedCaptionIsPlacedByItsMeasuredHeight) {
  // A 50-pixel text rectangle (margins 5 above and below in 60) and a
  // two-line caption 30 high.
  struct Case {
    vcl::TTextLayout layout;
    bool wrap;
    int top;
  };
  // The caption leaves 50 - 30 = 20 pixels free. Centring moves the top down by half of that,
  // bottom layout by all of it, and top layout by nothing.
  const Case cases[] = {
      {vcl::tlCenter, true, 5 + 10},
      {vcl::tlBottom, true, 5 + 20},
      {vcl::tlTop, true, 5},
      {vcl::tlCenter, false, 5},  // single lines are centred by the flags instead
  };
  for (const Case& c : cases) {
    CaptionWidget w;
    w.SetBounds(0, 0, 80, 60);
    w.TextMargins()->SetTop(5);
    w.TextMargins()->SetBottom(5);
    w.TextMargins()->SetLeft(3);
    w.SetLayout(c.layout);
    w.SetWordWrap(c.wrap);
    w.SetText(u"two lines");
    TBitmap b;
    MakeSolid(&b, 80, 60, 0, 0);
    w.DrawCaption(&b, bsRaised);
    ASSERT_EQ(w.painter.painted.size(), 1u);
    // Only Top depends on the layout. Left is the margin of 3, Right is the full width of 80
    // because no right margin is set, and Bottom stays at 60 - 5 = 55 even when the text is moved
    // down.
    EXPECT_EQ(w.painter.painted[0], TRect(3, c.top, 80, 55)) << "layout " << c.layout << " wrap " << c.wrap;
  }
}

TEST(CaptionLayout, TallerTextIsNotMovedUp) {
  CaptionWidget w;
  w.SetBounds(0, 0, 80, 20);
  w.SetWordWrap(true);
  // The free room is 20 - 45 = -25. A shift taken from that would put the top above the control
  // and cut off the first line, so the top has to stay at 0.
  w.painter.measuredHeight = 45;
  TBitmap b;
  MakeSolid(&b, 80, 20, 0, 0);
  w.DrawCaption(&b, bsRaised);  // an empty text passes through as well
  ASSERT_EQ(w.painter.painted.size(), 1u);
  EXPECT_EQ(w.painter.painted[0].Top, 0);
}

TEST(CaptionLayout, DisabledCaptionTurnsTheCanvasFontGrey) {
  CaptionWidget w;
  w.SetBounds(0, 0, 10, 10);
  w.SetEnabled(false);
  TBitmap b;
  MakeSolid(&b, 10, 10, 0, 0);
  // Starts from red so that the grey found afterwards can only have been set by DrawCaption.
  b.Canvas()->Font()->SetColor(vcl::clRed);
  w.DrawCaption(&b, bsDisabled);
  EXPECT_EQ(b.Canvas()->Font()->Color(), vcl::clGrayText);
}

// ---- the glow text effect painter ------------------------------------------------------

// The first column and row with ink (any channel above 40), or -1.
int FirstInkColumn(TBitmap* b) {
  // Goes column by column from the left, so the first hit is the leftmost ink. Only green is
  // tested: the red ground of Paint has none, and white text raises it.
  for (int x = 0; x < b->Width(); ++x)
    for (int y = 0; y < b->Height(); ++y)
      if (PixelAt(b, x, y).g > 40) return x;
  return -1;
}
int FirstInkRow(TBitmap* b) {
  // The same test row by row, so the first hit is the topmost ink.
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x)
      if (PixelAt(b, x, y).g > 40) return y;
  return -1;
}

class EffectPainterTest : public ::testing::Test {
 protected:
  EffectPainterTest() {
    effect.Font()->SetName(u"DejaVu Sans");
    effect.Font()->SetHeight(16);
    effect.Font()->SetColor(vcl::clWhite);
  }
  void Paint(TBitmap* b, const TRect& r) {
    // Each call starts again from opaque red, so bitmaps painted with different settings can be
    // compared pixel by pixel.
    MakeSolid(b, 60, 30, 0x0000FF, 255);
    effect.EffectPainter()->PaintText(b, u"Hi", r, win::DT_LEFT | win::DT_TOP | win::DT_SINGLELINE, false, true);
  }
  GsTextRadiationEffect effect;
};

TEST_F(EffectPainterTest, ZeroOffsetDrawsLikeTheGlowPainterWithTheEffectsFont) {
  TBitmap viaEffect, direct;
  Paint(&viaEffect, TRect(5, 5, 55, 25));
  MakeSolid(&direct, 60, 30, 0x0000FF, 255);
  // The glow painter is given the font through the canvas. The effect painter has to set it there
  // itself, which the check of the font name at the end confirms.
  direct.Canvas()->Font()->Assign(effect.Font());
  effect.GlowPainter()->PaintText(&direct, u"Hi", TRect(5, 5, 55, 25), win::DT_LEFT | win::DT_TOP | win::DT_SINGLELINE,
                                  false, true);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(PixelAt(&viaEffect, x, y), PixelAt(&direct, x, y)) << x << "," << y;
  EXPECT_EQ(viaEffect.Canvas()->Font()->Name(), u"DejaVu Sans");
}

TEST_F(EffectPainterTest, OffsetMovesTheDrawingButKeepsItInsideTheRectangle) {
  TBitmap plain, shifted;
  Paint(&plain, TRect(5, 5, 55, 25));
  effect.SetOffsetX(2);
  effect.SetOffsetY(2);
  Paint(&shifted, TRect(5, 5, 55, 25));
  // Without ink the helpers return -1, which is no position to measure a shift from.
  ASSERT_GE(FirstInkColumn(&plain), 0);
  EXPECT_EQ(FirstInkColumn(&shifted), FirstInkColumn(&plain) + 2);
  EXPECT_EQ(FirstInkRow(&shifted), FirstInkRow(&plain) + 2);
  // Nothing outside the rectangle changes.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      // The rectangle is half open: columns 5 to 54 and rows 5 to 24 belong to it. Pixel lists
      // blue, green, red, alpha, so the expected value is the opaque red ground.
      if (x < 5 || x >= 55 || y < 5 || y >= 25) {
        ASSERT_EQ(PixelAt(&shifted, x, y), (Pixel{0, 0, 255, 255}));
      }
    }
  // Text pushed against the right and bottom edges is cut there.
  TBitmap tight;
  // In a rectangle of 15 x 15 an offset of 12 starts the text at 5 + 12 = 17 and leaves it 3
  // pixels, so most of it would fall below row 20 if it were not cut.
  effect.SetOffsetX(12);
  effect.SetOffsetY(12);
  Paint(&tight, TRect(5, 5, 20, 20));
  for (int y = 20; y < 30; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(PixelAt(&tight, x, y), (Pixel{0, 0, 255, 255}));
}

TEST_F(EffectPainterTest, MeasureGrowsByTwiceTheRadiusPlusTheOffset) {
  TBitmap b;
  MakeSolid(&b, 10, 10, 0, 0);
  b.Canvas()->Font()->Assign(effect.Font());
  TRect plain(0, 0, 0, 0);
  // Measures the bare text in the effect's font as the base for the comparison. The length -1
  // means that the text ends at its null character.
  win::DrawTextW(b.Canvas()->Handle(), u"Glow", -1, reinterpret_cast<win::RECT*>(&plain),
                 win::DT_CALCRECT | win::DT_SINGLELINE);
  // The radius counts on both sides and the offset once, so each direction grows by 2 * 3 + 1 = 7.
  effect.SetRadius(3);
  effect.SetOffsetX(1);
  effect.SetOffsetY(1);
  b.Canvas()->Font()->SetName(u"DejaVu Serif");  // the painter applies the effect's font
  TRect r(0, 0, 0, 0);
  effect.EffectPainter()->MeasureText(b.Canvas(), u"Glow", r, win::DT_SINGLELINE);
  EXPECT_EQ(r.Right, plain.Right + 7);
  EXPECT_EQ(r.Bottom, plain.Bottom + 7);
}

TEST_F(EffectPainterTest, ReleaseLeavesThePainterAlive) {
  // The effect keeps its painter for itself: a caller's Release must not end it, or the Paint
  // below would use a dead object.
  effect.EffectPainter()->Release();
  TBitmap b;
  Paint(&b, TRect(0, 0, 60, 30));
  EXPECT_GE(FirstInkColumn(&b), 0);
}

}  // namespace
}  // namespace gs
