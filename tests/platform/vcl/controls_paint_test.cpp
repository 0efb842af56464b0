// Painting: a windowed control paints itself, then its graphic children in
// z-order on the same DC, each at its place and clipped to its bounds.
#include "controls_fixture.h"
#include "platform/vcl/ExtCtrls.h"

namespace controls_test {
namespace {

using namespace win;

COLORREF PixelAt(HBITMAP bmp, int x, int y) {
  const BYTE* p = BitmapRow(bmp, y) + x * 4;
  return RGB(p[2], p[1], p[0]);
}

// Fills far more than its own rectangle: only its bounds may show.
class Fill : public TGraphicControl {
 public:
  Fill(TComponent* owner, TColor color) : TGraphicControl(owner), m_color(color) {}
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(m_color);
    Canvas()->FillRect(TRect(-100, -100, 1000, 1000));
  }

 private:
  TColor m_color;
};

class FillWindow : public TCustomControl {
 public:
  FillWindow(TComponent* owner, TColor color) : TCustomControl(owner), m_color(color) {}

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(m_color);
    Canvas()->FillRect(ClientRect());
  }

 private:
  TColor m_color;
};

class PaintTest : public ControlsTest {};

TEST_F(PaintTest, FormThenGraphicChildrenInZOrderThenChildWindows) {
  for (bool buffered : {false, true}) {
    auto* form = new TForm(Application);
    form->SetBorderStyle(bsNone);
    form->SetColor(clRed);
    form->SetDoubleBuffered(buffered);
    form->SetBounds(0, 0, 100, 80);
    auto* a = new Fill(form, clBlue);
    a->SetBounds(10, 10, 30, 30);
    a->SetParent(form);
    auto* b = new Fill(form, clLime);
    b->SetBounds(20, 20, 30, 30);
    b->SetParent(form);
    auto* w = new FillWindow(form, clYellow);
    w->SetBounds(45, 5, 20, 20);
    w->SetParent(form);
    auto* hidden = new Fill(form, clBlack);
    hidden->SetBounds(0, 60, 100, 20);
    hidden->SetParent(form);
    hidden->Hide();
    form->Show();

    struct Case {
      int x, y;
      COLORREF expected;
    };
    const Case before[] = {
        {5, 5, clRed},   {15, 15, clBlue},   {25, 25, clLime}, {45, 45, clLime},
        {55, 55, clRed}, {50, 10, clYellow}, {47, 30, clLime}, {5, 70, clRed},
    };
    HBITMAP shot = headless::Snapshot();
    for (const Case& c : before)
      EXPECT_EQ(PixelAt(shot, c.x, c.y), c.expected) << c.x << "," << c.y << " buffered " << buffered;
    DeleteObject(shot);

    // Bringing A to the front repaints the overlap; showing the hidden child paints it.
    a->BringToFront();
    hidden->Show();
    shot = headless::Snapshot();
    EXPECT_EQ(PixelAt(shot, 25, 25), clBlue) << buffered;
    EXPECT_EQ(PixelAt(shot, 45, 45), clLime) << buffered;
    EXPECT_EQ(PixelAt(shot, 5, 70), clBlack) << buffered;
    DeleteObject(shot);
    form->Free();
  }
}

TEST_F(PaintTest, InvalidateRepaintsOnlyWhatIsAsked) {
  auto* form = NewForm(0, 0, 100, 80);
  auto* a = new Fill(form, clBlue);
  a->SetBounds(0, 0, 20, 20);
  a->SetParent(form);
  auto* b = new Fill(form, clLime);
  b->SetBounds(50, 50, 20, 20);
  b->SetParent(form);
  Application->ProcessMessages();
  int aBefore = a->paints, bBefore = b->paints;
  a->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(a->paints, aBefore + 1);
  EXPECT_EQ(b->paints, bBefore);
  // Moving a control repaints where it was and where it goes.
  a->SetLeft(70);
  HBITMAP shot = headless::Snapshot();
  EXPECT_EQ(PixelAt(shot, 5, 5), clBtnFace);
  EXPECT_EQ(PixelAt(shot, 75, 5), clBlue);
  DeleteObject(shot);
}

TEST_F(PaintTest, ImageDrawsItsPictureAndKeysOutTheTransparentColour) {
  auto* form = NewForm(0, 0, 60, 40);
  form->SetColor(clRed);
  auto* image = new TImage(form);
  image->SetParent(form);
  image->SetBounds(10, 10, 20, 10);
  TBitmap* pic = image->Picture()->Bitmap();
  pic->SetPixelFormat(pf24bit);
  pic->SetSize(20, 10);
  // Left half white, right half magenta; the bottom-left pixel decides the key.
  pic->Canvas()->Brush()->SetColor(clWhite);
  pic->Canvas()->FillRect(TRect(0, 0, 10, 10));
  pic->Canvas()->Brush()->SetColor(clFuchsia);
  pic->Canvas()->FillRect(TRect(10, 0, 20, 10));
  pic->Canvas()->SetPixel(0, 9, clFuchsia);
  HBITMAP shot = headless::Snapshot();
  EXPECT_EQ(PixelAt(shot, 12, 12), clWhite);
  EXPECT_EQ(PixelAt(shot, 25, 12), clFuchsia);
  EXPECT_EQ(PixelAt(shot, 35, 12), clRed);  // outside the image
  DeleteObject(shot);
  image->SetTransparent(true);
  shot = headless::Snapshot();
  EXPECT_EQ(PixelAt(shot, 12, 12), clWhite);
  EXPECT_EQ(PixelAt(shot, 25, 12), clRed);  // key pixels show the form
  EXPECT_EQ(PixelAt(shot, 10, 19), clRed);  // the key pixel itself
  EXPECT_EQ(PixelAt(shot, 11, 19), clWhite);
  DeleteObject(shot);
}

}  // namespace
}  // namespace controls_test
