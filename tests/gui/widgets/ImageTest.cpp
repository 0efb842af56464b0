// The alpha image control: drawing by alpha settings, automatic size and the
// composed drawing a parent button asks for.
#include "WidgetsTestUtil.h"

#include "gui/widgets/GsImage.h"

#include <cstdlib>
#include <memory>

namespace gs {
namespace {

using testing::HeadlessFormTest;
using testing::MakeSolid;
using testing::Pixel;
using testing::PixelAt;
using vcl::TBitmap;

constexpr win::COLORREF kFormColor = 0x204060;  // r 0x60, g 0x40, b 0x20

// The screen pixel at a point of the form's client area.
Pixel ScreenPixel(int x, int y) {
  // The caller owns the snapshot. The pixel is copied out before the bitmap is deleted, as row
  // points into its memory.
  const win::HBITMAP shot = win::headless::Snapshot();
  // The form's client area starts at (100, 100) on the screen, and a pixel takes 4 bytes in the
  // order blue, green, red. The point (12, 12) is read at column 112 of row 112. Alpha is set to
  // 255, since the screen's own is of no interest.
  const auto* row = win::BitmapRow(shot, 100 + y);
  const Pixel p{row[4 * (100 + x)], row[4 * (100 + x) + 1], row[4 * (100 + x) + 2], 255};
  win::DeleteObject(shot);
  return p;
}

void ExpectNear(Pixel got, Pixel want) {
  // One step of difference is allowed for rounding in the blend. Alpha is not compared.
  EXPECT_LE(std::abs(got.b - want.b), 1) << got << " vs " << want;
  EXPECT_LE(std::abs(got.g - want.g), 1) << got << " vs " << want;
  EXPECT_LE(std::abs(got.r - want.r), 1) << got << " vs " << want;
}

// Makes CanAutoSize callable from the tests.
class ExposedImage : public GsImage {
 public:
  using GsImage::CanAutoSize;
  using GsImage::GsImage;
};

class ImageTest : public HeadlessFormTest {
 protected:
  void SetUp() override {
    HeadlessFormTest::SetUp();
    form->SetColor(kFormColor);
    image = new ExposedImage(form);
    image->SetParent(form);
    // Twice the size of the 10 x 10 picture, so there is a part of the control that the picture
    // does not cover unless it is stretched.
    image->SetBounds(10, 10, 20, 20);
  }
  // A 10 x 10 picture of white at alpha 128: straight colours 255, or
  // premultiplied 128.
  void SetHalfWhite(bool premultiplied) {
    TBitmap b;
    MakeSolid(&b, 10, 10, 0, 128);
    for (int y = 0; y < 10; ++y) {
      auto* row = static_cast<win::BYTE*>(b.ScanLine(y));
      // Writes blue, green and red only; the fourth byte keeps the alpha of 128 from MakeSolid.
      for (int x = 0; x < 10; ++x) row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = premultiplied ? 128 : 255;
    }
    image->Picture()->Bitmap()->Assign(&b);
  }

  ExposedImage* image = nullptr;
};

// The source colour is weighted by alpha here. White at alpha 128 over 0x20 gives 128 + 15.9, cut
// to 143.
int StraightOver(int s, int d, int a) { return int(s * (a / 255.0) + d * (1 - a / 255.0)); }
// The source is already weighted, so only the ground is scaled: 128 over 0x20 at alpha 128 gives
// 128 + 32 * 127 / 255 = 143.
int PremultipliedOver(int s, int d, int a) { return s + d * (255 - a) / 255; }

TEST_F(ImageTest, DrawsByItsAlphaSettings) {
  struct Case {
    const char* name;
    bool premultipliedPicture;
    bool alphaBlend;
    GsAlphaFormat format;
    win::BYTE alphaValue;
    int effectiveAlpha;  // alpha of the picture times the constant opacity
    bool premultipliedRule;
  };
  // The constant opacity multiplies the picture's alpha: 128 * 128 / 255 = 64 in the second case.
  // In the last case the blend is off, so neither the format nor the value 10 counts.
  const Case cases[] = {
      {"premultiplied, full", true, true, gafPremultiplied, 255, 128, true},
      {"premultiplied at 128", true, true, gafPremultiplied, 128, 64, true},
      {"straight picture, defined", false, true, gafDefined, 255, 128, false},
      {"blend off: straight at full opacity whatever the format", false, false, gafPremultiplied, 10, 128, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetHalfWhite(c.premultipliedPicture);
    image->SetAlphaFormat(c.format);
    image->SetAlphaBlend(c.alphaBlend);
    image->SetAlphaValue(c.alphaValue);
    image->Invalidate();
    const Pixel p = ScreenPixel(12, 12);
    if (c.premultipliedRule) {
      // The constant opacity scales the premultiplied colour as well as the alpha. At 128 the
      // source becomes 64, and over 0x20 the result is 64 + 32 * 191 / 255 = 87.
      const int s = 128 * c.alphaValue / 255;
      ExpectNear(p, {PremultipliedOver(s, 0x20, c.effectiveAlpha), PremultipliedOver(s, 0x40, c.effectiveAlpha),
                     PremultipliedOver(s, 0x60, c.effectiveAlpha), 255});
    } else {
      ExpectNear(p, {StraightOver(255, 0x20, 128), StraightOver(255, 0x40, 128), StraightOver(255, 0x60, 128), 255});
    }
    // Drawn at its own size from the control's corner: the rest shows the form.
    ExpectNear(ScreenPixel(25, 25), {0x20, 0x40, 0x60, 255});
  }
}

TEST_F(ImageTest, TwentyFourBitPictureIsStretchedToTheControl) {
  TBitmap b;
  MakeSolid(&b, 10, 10, 0x00FF00, 255);
  b.SetPixelFormat(vcl::pf24bit);
  image->Picture()->Bitmap()->Assign(&b);
  image->SetBounds(10, 10, 20, 20);
  // The picture at its own size would end at 19, the control at 29. Green at (25, 25) therefore
  // proves the stretching.
  ExpectNear(ScreenPixel(25, 25), {0, 255, 0, 255});
}

TEST_F(ImageTest, EmptyPictureOrEmptyControlDrawsNothing) {
  ExpectNear(ScreenPixel(12, 12), {0x20, 0x40, 0x60, 255});
  SetHalfWhite(true);
  // Switched off so that the picture cannot give the control its size back after it is set to 0 x
  // 0.
  image->SetAutoSize(false);
  image->SetBounds(10, 10, 0, 0);
  ExpectNear(ScreenPixel(10, 10), {0x20, 0x40, 0x60, 255});
}

TEST_F(ImageTest, AlphaValueWhileBlendIsOffWaitsForBlendToBeSwitchedOn) {
  SetHalfWhite(true);
  image->SetAlphaBlend(false);
  image->SetAlphaValue(0);
  EXPECT_EQ(image->AlphaValue(), 0);
  image->SetAlphaBlend(true);
  ExpectNear(ScreenPixel(12, 12), {0x20, 0x40, 0x60, 255});  // opacity 0 now applies
}

TEST_F(ImageTest, AutoSizeFollowsThePictureAsTheAlignmentAllows) {
  image->SetAutoSize(true);
  TBitmap b;
  MakeSolid(&b, 120, 40, 0, 255);
  image->Picture()->Bitmap()->Assign(&b);
  EXPECT_EQ(image->Width(), 120);
  EXPECT_EQ(image->Height(), 40);
  image->Picture()->Assign(nullptr);
  // Clearing the picture does not shrink the control to nothing; it keeps its last size.
  EXPECT_EQ(image->Width(), 120);

  image->Picture()->Bitmap()->Assign(&b);
  struct Case {
    vcl::TAlign align;
    int w;
    int h;
  };
  // The 7 marks a side that the alignment decides. At the top the parent sets the width, so only
  // the height comes from the picture; at the left it is the other way round; alClient leaves both
  // sides alone.
  for (Case c :
       {Case{vcl::alTop, 7, 40}, Case{vcl::alLeft, 120, 7}, Case{vcl::alClient, 7, 7}, Case{vcl::alNone, 120, 40}}) {
    image->SetAlign(c.align);
    int w = 7, h = 7;
    // Returns true even for alClient, where neither value is changed.
    EXPECT_TRUE(image->CanAutoSize(w, h));
    EXPECT_EQ(w, c.w) << "align " << c.align;
    EXPECT_EQ(h, c.h) << "align " << c.align;
  }
}

TEST(ImageOnParent, DrawOnParentBlendsPremultipliedAtFullOpacity) {
  // There is no fixture here to put the headless system into its starting state.
  win::headless::Reset();
  GsImage image(nullptr);
  TBitmap picture;
  MakeSolid(&picture, 4, 4, 0xFFFFFF, 128);
  image.Picture()->Bitmap()->Assign(&picture);
  image.SetBounds(2, 3, 4, 4);
  image.SetAlphaValue(10);  // plays no part here
  TBitmap parent;
  MakeSolid(&parent, 10, 10, 0x000000, 255);
  image.DrawOnParent(&parent, true);
  // The picture lands at the control's position (2, 3): half white over black gives 128. The pixel
  // just left of it stays black.
  ExpectNear(PixelAt(&parent, 2, 3), {128, 128, 128, 255});
  ExpectNear(PixelAt(&parent, 1, 3), {0, 0, 0, 255});

  TBitmap copy;
  MakeSolid(&copy, 4, 4, 0, 0);
  image.CopyToBitmap(&copy);
  // The copy starts at the bitmap's corner and not at the control's position. Over an empty ground
  // the premultiplied colour and the alpha arrive unchanged.
  EXPECT_EQ(PixelAt(&copy, 1, 1), (Pixel{128, 128, 128, 128}));
}

}  // namespace
}  // namespace gs
