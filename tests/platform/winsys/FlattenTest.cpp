// A translucent window without a compositing manager: its pixels laid over
// what the program's windows beneath it show.
#include "platform/gdi/Gdi.h"
#include "platform/winsys/Flatten.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace win;
using Mode = TopLevelView::Mode;

struct Px {
  BYTE b, g, r, a;
};

// A one-row bitmap of the pixels given.
HBITMAP Row(const std::vector<Px>& pixels) {
  HBITMAP bmp = CreateDIBitmap32(int(pixels.size()), 1, 32);
  BYTE* p = BitmapRow(bmp, 0);
  for (const Px& px : pixels) {
    *p++ = px.b;
    *p++ = px.g;
    *p++ = px.r;
    *p++ = px.a;
  }
  return bmp;
}

TopLevelView View(Mode mode, LONG left, HBITMAP pixels, LONG width) {
  TopLevelView v;
  v.mode = mode;
  v.rect = RECT{left, 0, left + width, 1};
  v.pixels = pixels;
  v.shown = true;
  return v;
}

std::vector<COLORREF> Colours(HBITMAP bmp, int width) {
  std::vector<COLORREF> out;
  const BYTE* p = BitmapRow(bmp, 0);
  for (int x = 0; x < width; ++x, p += 4) {
    EXPECT_EQ(p[3], 255) << "opaque at " << x;
    out.push_back(RGB(p[2], p[1], p[0]));
  }
  return out;
}

TEST(FlattenTest, TranslucentPixelsAreBlendedOverTheWindowsBeneathWithTheirKeysAndRegions) {
  // Beneath, bottom first: an opaque red window over x 0..4; a colour-keyed
  // window over x 2..7 whose magenta pixels are not part of it; an opaque blue
  // window at x 8 whose region leaves nothing of it.
  const Px red{0, 0, 200, 0}, key{255, 0, 255, 0}, teal{30, 20, 10, 0};
  HBITMAP a = Row({red, red, red, red, red});
  HBITMAP b = Row({key, teal, key, teal, teal, teal});
  HBITMAP c = Row({{255, 0, 0, 0}});
  TopLevelView keyed = View(Mode::ColorKey, 2, b, 6);
  keyed.key = RGB(255, 0, 255);
  TopLevelView clipped = View(Mode::Opaque, 8, c, 1);
  clipped.region = CreateRectRgn(0, 0, 0, 0);
  TopLevelView hidden = View(Mode::Opaque, 6, a, 1);
  hidden.shown = false;
  // On top, over x 1..8: half-transparent black, fully transparent, opaque white.
  const Px half{0, 0, 0, 128}, clear{0, 0, 0, 0}, white{255, 255, 255, 255};
  HBITMAP t = Row({half, half, half, clear, half, clear, white, half});
  TopLevelView top = View(Mode::PerPixelAlpha, 1, t, 8);

  HBITMAP flat = FlattenOver(top, {View(Mode::Opaque, 0, a, 5), keyed, hidden, clipped});
  ASSERT_TRUE(flat);
  // 200 under half black: 200 * 127 / 255 = 99.6, so 100; the teal
  // channels 10, 20, 30 become 5, 10, 15; nothing of ours beneath is black.
  EXPECT_EQ(Colours(flat, 8), (std::vector<COLORREF>{RGB(100, 0, 0),      // x 1: red, dimmed
                                                     RGB(100, 0, 0),      // x 2: key, red shows
                                                     RGB(5, 10, 15),      // x 3: teal, dimmed
                                                     RGB(200, 0, 0),      // x 4: key over red, clear
                                                     RGB(5, 10, 15),      // x 5: teal, dimmed
                                                     RGB(10, 20, 30),     // x 6: teal, clear (hidden window skipped)
                                                     RGB(255, 255, 255),  // x 7: opaque white
                                                     RGB(0, 0, 0)}));     // x 8: region empty: black
  DeleteObject(flat);

  // The window's constant alpha scales its pixels as well: white at half
  // strength over red.
  top.constantAlpha = 128;
  flat = FlattenOver(top, {View(Mode::Opaque, 0, a, 5)});
  EXPECT_EQ(Colours(flat, 8)[6], RGB(128, 128, 128)) << "x 7: half white over nothing";
  DeleteObject(flat);
  for (HGDIOBJ o : {HGDIOBJ(a), HGDIOBJ(b), HGDIOBJ(c), HGDIOBJ(t), HGDIOBJ(clipped.region)}) DeleteObject(o);
}

}  // namespace
