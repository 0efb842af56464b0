// The glow label: default glow, automatic size with room for the glow,
// layout in composed bitmaps, disabled text and the radiation settings.
#include "WidgetsTestUtil.h"

#include "gui/widgets/GsLabel.h"

namespace gs {
namespace {

using testing::HeadlessFormTest;
using testing::MakeSolid;
using testing::Pixel;
using testing::PixelAt;
using vcl::TBitmap;

constexpr win::COLORREF kPaper = 0x00FFFF;  // yellow: r and g 255, b 0

class LabelTest : public HeadlessFormTest {
 protected:
  void SetUp() override {
    HeadlessFormTest::SetUp();
    label = new GsLabel(form);
    label->SetParent(form);
    label->Font()->SetName(u"DejaVu Sans");
    label->Font()->SetHeight(14);
    label->Font()->SetColor(vcl::clWhite);
    label->SetTransparent(true);
  }
  // The plain text's measured size in the label's font.
  vcl::TSize PlainSize(const std::u16string& text) {
    // The small bitmap only lends a canvas with the label's font. DT_CALCRECT measures and draws
    // nothing, so its size does not matter.
    TBitmap b;
    MakeSolid(&b, 4, 4, 0, 0);
    b.Canvas()->Font()->Assign(label->Font());
    win::RECT r{0, 0, 0, 0};
    win::DrawTextW(b.Canvas()->Handle(), text.c_str(), -1, &r, win::DT_CALCRECT | win::DT_EXPANDTABS);
    return {r.right, r.bottom};
  }
  // The first row of a bitmap where a pixel differs from the paper, or -1.
  static int FirstInkRow(TBitmap* b) {
    // Compares with the exact paper colour, so a faint edge of the glow counts as ink too.
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x)
        if (PixelAt(b, x, y) != Pixel{0, 255, 255, 255}) return y;
    return -1;
  }
  static int InkInColumns(TBitmap* b, int from) {
    // Counts the pixels from the given column to the right edge that are no longer paper, which
    // lets a test leave out the text on the left.
    int n = 0;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = from; x < b->Width(); ++x) n += PixelAt(b, x, y) != Pixel{0, 255, 255, 255};
    return n;
  }

  GsLabel* label = nullptr;
};

TEST_F(LabelTest, DefaultGlowIsABlackHaloOffsetByOne) {
  GsRadiation* r = label->Radiation();
  EXPECT_EQ(r->Color(), vcl::TColor(0));
  EXPECT_EQ(r->X(), 1);
  EXPECT_EQ(r->Y(), 1);
  EXPECT_EQ(r->Radius(), 3u);
  EXPECT_EQ(r->Opacity(), 192);
  EXPECT_EQ(r->Spread(), 0);
}

TEST_F(LabelTest, AutoSizeLeavesSevenPixelsForTheDefaultGlow) {
  label->SetAutoSize(true);
  label->SetCaption(u"Status line");
  const vcl::TSize plain = PlainSize(u"Status line");
  ASSERT_GT(plain.cx, 0);
  // The radius of 3 needs room on both sides and the offset adds 1, so 2 * 3 + 1 = 7.
  EXPECT_EQ(label->Width(), plain.cx + 7);
  EXPECT_EQ(label->Height(), plain.cy + 7);
}

TEST_F(LabelTest, RadiusChangesRemeasureOnlyWhenTheValueChanges) {
  label->SetAutoSize(true);
  label->SetCaption(u"Glow");
  int resizes = 0;
  struct Counter {
    int* n;
    void Hit(vcl::TObject*) { ++*n; }
  } counter{&resizes};
  // Bound after the caption is set, so that the automatic sizing before this point is not counted.
  label->OnResize = vcl::Bind<&Counter::Hit>(&counter);
  const int width = label->Width();
  // 3 is already the default radius, so nothing may be measured again.
  label->Radiation()->SetRadius(3);
  EXPECT_EQ(resizes, 0);
  label->Radiation()->SetRadius(5);
  // Going from 3 to 5 adds 2 pixels on each side, hence 4.
  EXPECT_EQ(label->Width(), width + 4);
  EXPECT_GE(resizes, 1);
}

TEST_F(LabelTest, LayoutMovesTheTextInComposedBitmaps) {
  // Height 14 text measures 21 with the default glow; in a 40-pixel label the
  // text moves down by (40 - 21) / 2 = 9 when centred and 19 at the bottom.
  label->SetAutoSize(false);
  label->SetBounds(5, 0, 120, 40);
  label->SetCaption(u"Mid");
  // The offsets 9 and 19 below only hold for this height, so the test stops here if the font
  // measures differently.
  ASSERT_EQ(PlainSize(u"Mid").cy + 7, 21) << "the font does not give a 14-pixel cell";
  struct Case {
    vcl::TTextLayout layout;
    int offset;
  };
  int topRow = -1;
  // tlTop has to come first, because its ink row is the base from which the other two are counted.
  for (Case c : {Case{vcl::tlTop, 0}, Case{vcl::tlCenter, 9}, Case{vcl::tlBottom, 19}}) {
    label->SetLayout(c.layout);
    TBitmap onParent;
    MakeSolid(&onParent, 200, 60, kPaper, 255);
    // The label's top is 0, so the same row is expected in the parent's bitmap as in the label's
    // own.
    label->DrawOnParent(&onParent, false);
    TBitmap own;
    MakeSolid(&own, 120, 40, kPaper, 255);
    label->PaintToBitmap(&own);
    if (c.layout == vcl::tlTop) topRow = FirstInkRow(&own);
    ASSERT_GE(topRow, 0);
    EXPECT_EQ(FirstInkRow(&own), topRow + c.offset) << "layout " << c.layout;
    EXPECT_EQ(FirstInkRow(&onParent), topRow + c.offset) << "layout " << c.layout;
  }
}

TEST_F(LabelTest, DisabledLabelPaintsGreyTextWithoutGlow) {
  // A glow pushed 20 pixels right of a narrow caption shows where the glow is.
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 60, 30);
  label->SetCaption(u"I");
  // The narrow letter stays left of column 18, so ink from there on can only come from the glow.
  label->Radiation()->SetX(20);
  TBitmap enabled;
  MakeSolid(&enabled, 60, 30, kPaper, 255);
  label->PaintToBitmap(&enabled);
  EXPECT_GT(InkInColumns(&enabled, 18), 0);

  label->SetEnabled(false);
  TBitmap disabled;
  MakeSolid(&disabled, 60, 30, kPaper, 255);
  label->PaintToBitmap(&disabled);
  EXPECT_EQ(InkInColumns(&disabled, 18), 0);
  // The text itself is grey: blue rises from 0 where the glyph covers yellow.
  bool greyInk = false;
  // Both conditions are needed. The black glow would lower red but leave blue at 0, and white text
  // would raise blue but leave red at 255; only grey does both.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 18; ++x) greyInk |= PixelAt(&disabled, x, y).b > 0 && PixelAt(&disabled, x, y).r < 200;
  EXPECT_TRUE(greyInk);
}

TEST_F(LabelTest, EmptyCaptionDrawsNothingOnParentButPaintToBitmapFillsTheBackground) {
  label->SetAutoSize(false);
  label->SetBounds(2, 2, 10, 10);
  // With an opaque blue background, DrawOnParent would leave a mark on the yellow paper if it
  // filled the label's area.
  label->SetTransparent(false);
  label->SetColor(vcl::clBlue);
  label->SetCaption(u"");
  TBitmap onParent;
  MakeSolid(&onParent, 20, 20, kPaper, 255);
  label->DrawOnParent(&onParent, true);
  EXPECT_EQ(FirstInkRow(&onParent), -1);
  TBitmap own;
  MakeSolid(&own, 10, 10, kPaper, 255);
  label->PaintToBitmap(&own);
  // Blue comes first in Pixel, so this is the label's colour over the whole bitmap, drawn even
  // without a caption.
  EXPECT_EQ(PixelAt(&own, 5, 5), (Pixel{255, 0, 0, 255}));
}

TEST_F(LabelTest, EllipsisFlagJoinsTheDrawingFlags) {
  // The plain state has no word break and no ellipsis; the settings below each add their own bit.
  EXPECT_EQ(label->LabelDrawFlags(), win::DT_LEFT | win::DT_EXPANDTABS);
  label->SetEllipsisPosition(vcl::epEndEllipsis);
  label->SetAlignment(vcl::taCenter);
  label->SetWordWrap(true);
  EXPECT_EQ(label->LabelDrawFlags(), win::DT_CENTER | win::DT_EXPANDTABS | win::DT_WORDBREAK | win::DT_END_ELLIPSIS);
}

TEST_F(LabelTest, AssigningRadiationCopiesAllSixValues) {
  auto* other = new GsLabel(form);
  GsRadiation* own = other->Radiation();
  // All six values differ from the defaults of the other label, so one that was not copied would
  // show.
  label->Radiation()->SetOpacity(10);
  label->Radiation()->SetRadius(4);
  label->Radiation()->SetSpread(20);
  label->Radiation()->SetColor(0x123456);
  label->Radiation()->SetX(-2);
  label->Radiation()->SetY(6);
  other->SetRadiation(label->Radiation());
  // SetRadiation copies into the label's existing object and does not take over the pointer, so
  // own stays valid and the two labels remain independent.
  EXPECT_EQ(other->Radiation(), own);
  EXPECT_NE(other->Radiation(), label->Radiation());
  EXPECT_EQ(own->Opacity(), 10);
  EXPECT_EQ(own->Radius(), 4u);
  EXPECT_EQ(own->Spread(), 20);
  EXPECT_EQ(own->Color(), vcl::TColor(0x123456));
  EXPECT_EQ(own->X(), -2);
  EXPECT_EQ(own->Y(), 6);
  vcl::TFont font;
  // A font cannot take its values from a radiation object, and Assign reports that with an
  // exception instead of ignoring it.
  EXPECT_THROW(font.Assign(own), vcl::EConvertError);
}

}  // namespace
}  // namespace gs
