// TBitmap, TCanvas and TPicture over the drawing core.
#include "platform/vcl/Graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace vcl;

namespace {

// Each test builds its own bitmaps, canvases or pictures, puts known bytes or settings into them,
// runs an operation and reads back pixels, sizes, formats or event counts. Px32 and SetPx32 bypass
// the canvas and copy four bytes at offset 4 * x of a scan line, in the order blue, green, red,
// alpha. They therefore need a 32-bit bitmap and an x inside its width; the row is checked by
// ScanLine. ChangeCounter is bound to OnChange where notifications matter.
std::array<win::BYTE, 4> Px32(TBitmap& b, int x, int y) {
  std::array<win::BYTE, 4> p{};
  std::memcpy(p.data(), static_cast<win::BYTE*>(b.ScanLine(y)) + 4 * x, 4);
  return p;
}

void SetPx32(TBitmap& b, int x, int y, std::array<win::BYTE, 4> p) {
  std::memcpy(static_cast<win::BYTE*>(b.ScanLine(y)) + 4 * x, p.data(), 4);
}

struct ChangeCounter {
  int count = 0;
  void Changed(TObject*) { ++count; }
};

}  // namespace

TEST(GraphicsBitmap, NewBitmapIsEmptyDeviceFormat) {
  TBitmap b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.PixelFormat(), pfDevice);
  EXPECT_EQ(b.AlphaFormat(), afIgnored);
  EXPECT_TRUE(b.Handle());
  // With a height of 0 even row 0 is out of range, so this throws although a handle exists.
  EXPECT_THROW(b.ScanLine(0), EInvalidGraphicOperation);
}

TEST(GraphicsBitmap, ResizeKeepsTheSharedTopLeftPart) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(3, 2);
  // Pixel (1, 1) lies inside both the old 3 x 2 and the new 2 x 4 area, so it has to survive; (2,
  // 0) sits in the column that is cut off.
  SetPx32(b, 1, 1, {1, 2, 3, 4});
  SetPx32(b, 2, 0, {9, 9, 9, 9});
  b.SetWidth(2);
  b.SetHeight(4);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Height(), 4);
  EXPECT_EQ(Px32(b, 1, 1), (std::array<win::BYTE, 4>{1, 2, 3, 4}));
  // Rows 2 and 3 are new and start as zero in all four bytes, alpha included.
  EXPECT_EQ(Px32(b, 1, 3), (std::array<win::BYTE, 4>{0, 0, 0, 0}));
  EXPECT_THROW(b.ScanLine(4), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
  // At four bytes a pixel this asks for 2^42 bytes, a product that no longer fits in 32 bits
  // although each side does.
  EXPECT_THROW(b.SetSize(1 << 20, 1 << 20), EOutOfResources);
  EXPECT_EQ(b.Width(), 2) << "a failed resize changes nothing";
}

TEST(GraphicsBitmap, PixelFormatConversions) {
  struct Case {
    TPixelFormat from, to;
    std::array<win::BYTE, 4> expected;  // first pixel's bytes after the change
    // Only this many bytes are compared, so the fourth value in the 24-bit row is mere filler.
    int bytes;
  };
  const Case cases[] = {
      {pf32bit, pf24bit, {10, 20, 30, 0}, 3},
      {pf32bit, pfDevice, {10, 20, 30, 40}, 4},  // same storage, nothing converted
      {pf24bit, pf32bit, {10, 20, 30, 255}, 4},
  };
  for (const Case& c : cases) {
    TBitmap b;
    b.SetPixelFormat(c.from);
    b.SetSize(2, 2);
    auto* row = static_cast<win::BYTE*>(b.ScanLine(0));
    const win::BYTE source[4] = {10, 20, 30, 40};
    // A 24-bit pixel has no room for the fourth byte, so the 40 is never stored there and the 255
    // expected in 32 bits comes from the conversion.
    std::memcpy(row, source, c.from == pf24bit ? 3 : 4);
    b.SetPixelFormat(c.to);
    EXPECT_EQ(b.PixelFormat(), c.to);
    EXPECT_EQ(b.Width(), 2);
    // The row is fetched again because a format change may move the pixels to new storage, leaving
    // the old pointer stale.
    row = static_cast<win::BYTE*>(b.ScanLine(0));
    for (int i = 0; i < c.bytes; ++i)
      EXPECT_EQ(row[i], c.expected[std::size_t(i)]) << c.from << "->" << c.to << " byte " << i;
  }
  TBitmap grey;
  grey.SetPixelFormat(pf24bit);
  grey.SetSize(1, 1);
  std::memset(grey.ScanLine(0), 255, 3);
  grey.SetPixelFormat(pf8bit);
  EXPECT_EQ(*static_cast<win::BYTE*>(grey.ScanLine(0)), 255);
  grey.SetPixelFormat(pf32bit);
  EXPECT_EQ(Px32(grey, 0, 0), (std::array<win::BYTE, 4>{255, 255, 255, 255}));
}

TEST(GraphicsBitmap, LeavingThirtyTwoBitsDropsTheAlphaFormat) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetAlphaFormat(afPremultiplied);
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(b.AlphaFormat(), afIgnored);
}

TEST(GraphicsBitmap, AssignIsADeepCopyAndRaisesOnChange) {
  TBitmap a;
  a.SetPixelFormat(pf32bit);
  a.SetSize(2, 2);
  a.SetAlphaFormat(afPremultiplied);
  SetPx32(a, 1, 1, {5, 6, 7, 8});
  TBitmap b;
  ChangeCounter counter;
  b.OnChange = Bind<&ChangeCounter::Changed>(&counter);
  b.Assign(&a);
  // Size, format, alpha format and pixels all change, yet listeners hear of one assignment, not of
  // each step.
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  EXPECT_EQ(b.AlphaFormat(), afPremultiplied);
  EXPECT_NE(b.Handle(), a.Handle());
  EXPECT_EQ(Px32(b, 1, 1), (std::array<win::BYTE, 4>{5, 6, 7, 8}));
  // Writing to the copy and then reading the source shows that the two share no pixel memory.
  SetPx32(b, 1, 1, {0, 0, 0, 0});
  EXPECT_EQ(Px32(a, 1, 1), (std::array<win::BYTE, 4>{5, 6, 7, 8}));
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
  TFont font;
  try {
    b.Assign(&font);
    FAIL() << "a font is not a bitmap";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TFont to a TBitmap");
  }
}

TEST(GraphicsBitmap, ChangeEventsForSizeFormatAndCanvasDrawing) {
  TBitmap b;
  ChangeCounter counter;
  b.OnChange = Bind<&ChangeCounter::Changed>(&counter);
  b.SetSize(4, 4);
  b.SetSize(4, 4);  // no change, no event
  b.SetPixelFormat(pf32bit);
  b.Canvas()->FillRect(TRect(0, 0, 2, 2));
  // The three events are the first SetSize, the format change and the fill. Going from pfDevice to
  // pf32bit counts even though the storage stays the same.
  EXPECT_EQ(counter.count, 3);
}

TEST(GraphicsBitmap, HandleOwnershipAndNoLeaks) {
  // Counts are taken before the inner block and compared after it, when the bitmap's destructor
  // has run, so objects that were already alive do not matter.
  std::size_t bitmaps = win::LiveGdiObjects(win::OBJ_BITMAP), dcs = win::LiveGdiObjects(win::OBJ_DC);
  {
    TBitmap b;
    b.SetSize(3, 3);
    // Drawing here puts the canvas to use on the first bitmap, so that the later fill can show it
    // has switched to the new handle.
    b.Canvas()->FillRect(TRect(0, 0, 3, 3));
    win::HBITMAP given = win::CreateDIBitmap32(5, 6, 24);
    b.SetHandle(given);
    EXPECT_EQ(b.Handle(), given);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 6);
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    b.Canvas()->FillRect(TRect(0, 0, 1, 1));  // the canvas follows the new handle
    EXPECT_EQ(static_cast<win::BYTE*>(b.ScanLine(0))[0], 255);
    // Ownership passes to the caller, who must delete the bitmap or the count after the block
    // would be one too high.
    win::HBITMAP released = b.ReleaseHandle();
    EXPECT_EQ(released, given);
    EXPECT_TRUE(b.Empty());
    EXPECT_TRUE(win::DeleteObject(released)) << "the released handle is free to delete";
  }
  EXPECT_EQ(win::LiveGdiObjects(win::OBJ_BITMAP), bitmaps);
  EXPECT_EQ(win::LiveGdiObjects(win::OBJ_DC), dcs);
}

TEST(GraphicsBitmap, TransparentColourIsBottomLeftInAutoMode) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(2, 3);
  // Row 2 is the last of three, so this is the bottom-left pixel. Its bytes are stored blue first,
  // hence the reversed order in the RGB value below.
  SetPx32(b, 0, 2, {0xF0, 0xE0, 0xD0, 255});
  EXPECT_EQ(b.TransparentMode(), tmAuto);
  EXPECT_EQ(b.TransparentColor(), win::RGB(0xD0, 0xE0, 0xF0));
  // Setting a colour explicitly also switches the mode to fixed, so the corner pixel no longer
  // decides.
  b.SetTransparentColor(clFuchsia);
  EXPECT_EQ(b.TransparentMode(), tmFixed);
  EXPECT_EQ(b.TransparentColor(), clFuchsia);
}

TEST(GraphicsCanvas, FillRectUsesTheBrushAndClearDrawsNothing) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(4, 1);
  b.Canvas()->Brush()->SetColor(win::RGB(10, 20, 30));
  b.Canvas()->FillRect(TRect(0, 0, 2, 1));
  EXPECT_EQ(Px32(b, 1, 0), (std::array<win::BYTE, 4>{30, 20, 10, 255}));
  EXPECT_EQ(b.Canvas()->Pixel(1, 0), win::RGB(10, 20, 30));
  b.Canvas()->Brush()->SetStyle(bsClear);
  b.Canvas()->FillRect(TRect(2, 0, 4, 1));
  EXPECT_EQ(Px32(b, 3, 0), (std::array<win::BYTE, 4>{0, 0, 0, 0}));
  // Column 9 is outside the 4-pixel width; reading there gives the invalid colour value instead of
  // throwing.
  EXPECT_EQ(b.Canvas()->Pixel(9, 0), 0xFFFFFFFFu);
}

TEST(GraphicsCanvas, DrawHonoursTheAlphaFormat) {
  struct Case {
    TAlphaFormat format;
    std::array<win::BYTE, 4> source;
    std::array<win::BYTE, 4> expected;  // over a background of 200, alpha 255
  };
  const Case cases[] = {
      {afIgnored, {100, 50, 0, 128}, {100, 50, 0, 128}},           // plain copy, alpha carried
      {afPremultiplied, {100, 50, 0, 128}, {200, 150, 100, 255}},  // s + d * (1 - 128/255)
      {afDefined, {200, 100, 0, 128}, {200, 150, 100, 255}},       // premultiplied first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    TBitmap src, dst;
    src.SetPixelFormat(pf32bit);
    src.SetSize(1, 1);
    src.SetAlphaFormat(c.format);
    SetPx32(src, 0, 0, c.source);
    dst.SetPixelFormat(pf32bit);
    dst.SetSize(2, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) SetPx32(dst, x, y, {200, 200, 200, 255});
    dst.Canvas()->Draw(1, 1, &src);
    auto p = Px32(dst, 1, 1);
    // The tolerance of 1 allows for rounding: the premultiplied first byte is 100 + 200 * 127 /
    // 255, about 199.6. For afDefined, 200 * 128 / 255 first gives about 100, which leads to the
    // same result.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[std::size_t(i)], c.expected[std::size_t(i)], 1) << "byte " << i;
    EXPECT_EQ(Px32(dst, 0, 0), (std::array<win::BYTE, 4>{200, 200, 200, 255}));
  }
}

TEST(GraphicsCanvas, StretchDrawAndCopyRectScale) {
  TBitmap src, dst;
  src.SetPixelFormat(pf32bit);
  src.SetSize(2, 1);
  SetPx32(src, 0, 0, {1, 1, 1, 255});
  SetPx32(src, 1, 0, {2, 2, 2, 255});
  dst.SetPixelFormat(pf32bit);
  dst.SetSize(4, 2);
  dst.Canvas()->StretchDraw(TRect(0, 0, 4, 2), &src);
  // Each source column covers two destination columns without blending. Row 1 is read so that the
  // vertical stretch is checked too.
  const int expected[4] = {1, 1, 2, 2};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Px32(dst, x, 1)[0], expected[x]);
  // The source rectangle picks only the second pixel, so the 1 left at (0, 0) by the stretch
  // becomes 2.
  dst.Canvas()->CopyRect(TRect(0, 0, 1, 1), src.Canvas(), TRect(1, 0, 2, 1));
  EXPECT_EQ(Px32(dst, 0, 0)[0], 2);
}

TEST(GraphicsPicture, HoldsACopyAndForwardsChanges) {
  TPicture picture;
  ChangeCounter counter;
  picture.OnChange = Bind<&ChangeCounter::Changed>(&counter);
  EXPECT_EQ(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Width(), 0);
  // Asking an empty picture for its bitmap creates one; later calls return that same object.
  TBitmap* own = picture.Bitmap();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(picture.Bitmap(), own) << "the same bitmap while it is one";
  // The count is read after creation, so the test does not depend on whether creating the bitmap
  // raises an event itself.
  int afterCreate = counter.count;
  own->SetSize(3, 2);
  EXPECT_EQ(counter.count, afterCreate + 1);
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Height(), 2);

  TBitmap outside;
  outside.SetSize(7, 1);
  picture.Assign(&outside);
  EXPECT_EQ(picture.Width(), 7);
  EXPECT_NE(picture.Graphic(), &outside);

  TPicture other;
  other.Assign(&picture);
  EXPECT_EQ(other.Width(), 7);
  EXPECT_NE(other.Graphic(), picture.Graphic());

  TBitmap fromPicture;
  fromPicture.Assign(&picture);
  EXPECT_EQ(fromPicture.Width(), 7);

  picture.Assign(nullptr);
  EXPECT_EQ(picture.Graphic(), nullptr);
}

TEST(GraphicsCanvas, TextGoesThroughTheCanvasFontAndBrush) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(80, 30);
  TCanvas* canvas = b.Canvas();
  canvas->Font()->SetName(u"Arial");
  // In GDI a negative height sets the character height, without internal leading, rather than the
  // cell height.
  canvas->Font()->SetHeight(-16);
  canvas->Font()->SetColor(clWhite);
  EXPECT_GT(canvas->TextWidth(u"Wide text"), canvas->TextWidth(u"W"));
  EXPECT_GT(canvas->TextHeight(u"W"), 10);
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(2, 2, u"Hello");
  int lit = 0;
  // The bitmap starts as zeros and the text is white, so a green byte above 128 marks a pixel
  // mostly covered by a glyph.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) lit += Px32(b, x, y)[1] > 128;
  EXPECT_GT(lit, 20) << "glyphs drawn in the font colour";
  // TextRect clips to its rectangle and fills it with an opaque brush.
  canvas->Brush()->SetColor(clRed);
  // Setting a colour has ended the clear style, so the rectangle is filled red. Its right edge is
  // exclusive: column 59 is the last one painted and column 60 keeps its zero red byte.
  canvas->TextRect(TRect(40, 0, 60, 30), 40, 2, u"Clipped text");
  EXPECT_EQ(canvas->Pixel(59, 29), clRed);
  EXPECT_EQ(Px32(b, 60, 29)[2], 0) << "nothing beyond the rectangle";
}
