/*
 * Checks text drawing from three sides: the size DrawTextW reports, the pixels it leaves in a
 * bitmap, and the lines LayoutText builds without a DC. The fixture gives each test a new Arial
 * font whose lines are 16 pixels high, so heights are multiples of 16. Expected widths are taken
 * from the text extent of the same font instead of being written down, which keeps the tests free
 * of exact glyph sizes. Drawing tests compare the box around the changed pixels, often between two
 * canvases that differ in a single setting.
 */
#include <gtest/gtest.h>

#include "platform/base/Strings.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/FontObject.h"
#include "platform/gdi/TextLayout.h"
#include "text_TestUtil.h"

namespace {

using namespace win;
using texttest::MakeFont;
using texttest::TextCanvas;

// The test framework builds a new fixture object for each test, so no test sees another one's font
// handle.
class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font = MakeFont(u"Arial", 16);
    // A fatal failure here skips the test body, so the tests may use the font without checking it
    // again.
    ASSERT_TRUE(font);
  }
  void TearDown() override { DeleteObject(font); }

  // The default rectangle has no width and starts at x = 10, which is why callers subtract 10 from
  // the right edge to get the text width. The canvas can be far smaller than the text because
  // DT_CALCRECT only measures.
  RECT Measure(const char16_t* text, UINT format, RECT r = RECT{10, 20, 10, 20}) {
    TextCanvas canvas(8, 8, font);
    DrawTextW(canvas.dc, text, -1, &r, format | DT_CALCRECT);
    return r;
  }
  // The width of the text taken literally. An ampersand counts as a character here, which lets the
  // tests tell a removed prefix from a kept one.
  int Extent(const char16_t* text) {
    TextCanvas canvas(8, 8, font);
    SIZE s;
    GetTextExtentPoint32W(canvas.dc, text, int(StrLenW(text)), &s);
    return s.cx;
  }
  // Goes from the font handle straight to the layout, so a test can see the text, width and
  // mnemonics of each line. The handle must name a live font, as the lookup result is used
  // unchecked.
  text::TextLayout Layout(const char16_t* text, RECT r, UINT format) {
    return text::LayoutText(*gdi::LookupFont(font)->instance, text, r, format);
  }

  HFONT font = 0;
};

TEST_F(DrawTextTest, CalcRectMeasuresOneLineAndDrawsNothing) {
  TextCanvas canvas(300, 60, font);
  RECT r{10, 20, 10, 20};
  const int h = DrawTextW(canvas.dc, u"Hello, world", -1, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(h, 16);
  // Only the right and bottom edges are set, from the text width and the line height of 16. The
  // top left corner stays where the caller put it.
  EXPECT_EQ(r, (RECT{10, 20, 10 + Extent(u"Hello, world"), 36}));
  EXPECT_EQ(canvas.ChangedCount(), 0);
  // The given width does not matter on one line.
  EXPECT_EQ(Measure(u"Hello, world", 0, RECT{10, 20, 400, 25}), r);
  // Alignment has no effect on measuring either: the result is not centred in the 400x400
  // rectangle.
  EXPECT_EQ(Measure(u"Hello, world", DT_CENTER | DT_VCENTER | DT_SINGLELINE, RECT{10, 20, 400, 400}), r);
}

TEST_F(DrawTextTest, EmptyTextMeasuresNothing) {
  // The lone ampersand is a prefix with no letter after it. Taking it out leaves nothing, so it
  // counts as empty text.
  for (const char16_t* empty : {u"", u"&"}) {
    TextCanvas canvas(8, 8, font);
    RECT r{3, 4, 50, 60};
    EXPECT_EQ(DrawTextW(canvas.dc, empty, -1, &r, DT_CALCRECT), 0);
    // The rectangle shrinks onto its top left corner, and the size passed in is lost.
    EXPECT_EQ(r, (RECT{3, 4, 3, 4}));
  }
}

TEST_F(DrawTextTest, LineBreaksMakeLines) {
  const int wide = Extent(u"a longer line");
  // The width is that of the widest line. A carriage return with a line feed is one break, not
  // two, and a break alone still makes one line, of zero width. With DT_SINGLELINE the break
  // neither ends the line nor takes up room, so the words on either side of it meet.
  struct Case {
    const char16_t* text;
    UINT format;
    int lines;
    int width;
  };
  const Case cases[] = {
      {u"short\na longer line", 0, 2, wide},
      {u"short\r\na longer line", 0, 2, wide},
      {u"short\ra longer line", 0, 2, wide},
      {u"a longer line\n", 0, 1, wide},  // a final break opens no line
      {u"a longer line\n\n", 0, 2, wide},
      {u"\n", 0, 1, 0},
      {u"short\na longer line", DT_SINGLELINE, 1, Extent(u"shorta longer line")},
  };
  for (const Case& c : cases) {
    const RECT r = Measure(c.text, c.format);
    EXPECT_EQ(r.bottom - r.top, 16 * c.lines) << ToUtf8(c.text);
    EXPECT_EQ(r.right - r.left, c.width) << ToUtf8(c.text);
  }
}

TEST_F(DrawTextTest, HorizontalAlignmentPlacesTheInk) {
  const RECT rect{20, 5, 220, 35};
  RECT ink[3];
  const UINT flags[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  for (int i = 0; i < 3; ++i) {
    TextCanvas canvas(240, 40, font);
    // A copy for each call, because DrawTextW takes the rectangle through a pointer and may write
    // to it.
    RECT r = rect;
    DrawTextW(canvas.dc, u"Monitor", -1, &r, flags[i] | DT_SINGLELINE);
    ink[i] = canvas.Ink();
    // Without ink the comparisons below would work on meaningless boxes, so the test stops here.
    ASSERT_GT(ink[i].right, ink[i].left);
  }
  const int width = ink[0].right - ink[0].left;
  // Ink need not touch the edge of its character cell, so the checks allow two pixels.
  EXPECT_NEAR(ink[0].left, rect.left, 2);
  EXPECT_NEAR(ink[2].right, rect.right, 2);
  // Centred means that the gap on the left equals the gap on the right.
  EXPECT_NEAR((ink[1].left - rect.left) - (rect.right - ink[1].right), 0, 2);
  for (const RECT& r : ink) {
    EXPECT_EQ(r.right - r.left, width);  // the same glyphs, only moved
    EXPECT_EQ(r.top, ink[0].top);
  }
}

TEST_F(DrawTextTest, VerticalFlagsActOnSingleLines) {
  const RECT rect{0, 10, 200, 90};  // 80 high, the line 16
  // The result is the distance from the top of the rectangle to the bottom of the text, not just
  // the text height. Centred, the 16-pixel line starts 32 pixels down and the result is 48; at the
  // bottom it starts 64 down and the result is 80.
  struct Case {
    UINT format;
    int expectedTop;  // of the line cell
    int result;
  };
  const Case cases[] = {
      {DT_SINGLELINE, 10, 16},
      {DT_SINGLELINE | DT_VCENTER, 10 + (80 - 16) / 2, (80 - 16) / 2 + 16},
      {DT_SINGLELINE | DT_BOTTOM, 90 - 16, 80},
      {DT_VCENTER, 10, 16},  // without DT_SINGLELINE the text stays at the top
      {DT_BOTTOM, 10, 16},
  };
  int topInk = -1;
  for (const Case& c : cases) {
    TextCanvas canvas(200, 100, font);
    RECT r = rect;
    EXPECT_EQ(DrawTextW(canvas.dc, u"Status", -1, &r, c.format), c.result) << c.format;
    const RECT ink = canvas.Ink();
    // The first case sets the reference for the others, so it must stay one whose line starts at y
    // = 10.
    if (topInk < 0) topInk = ink.top - 10;  // ink offset inside the line cell
    EXPECT_EQ(ink.top, c.expectedTop + topInk) << c.format;
  }
}

TEST_F(DrawTextTest, WordBreakWrapsAtSpacesWithinTheWidth) {
  const char16_t* text = u"The quick brown fox jumps over the lazy dog";
  const int full = Extent(text);
  // At a third of the full width two lines cannot hold the sentence, so there must be at least
  // three.
  const int width = full / 3;
  const RECT r = Measure(text, DT_WORDBREAK, RECT{0, 0, width, 0});
  EXPECT_LE(r.right, width);
  EXPECT_GE((r.bottom - r.top) / 16, 3);
  EXPECT_EQ((r.bottom - r.top) % 16, 0);
  const text::TextLayout layout = Layout(text, RECT{0, 0, width, 100}, DT_WORDBREAK);
  // Putting the lines back together with single spaces must give the sentence again. This shows
  // that wrapping drops only the space at each break and neither loses nor repeats a word.
  std::u16string joined;
  for (const auto& line : layout.lines) {
    EXPECT_LE(line.width, width);
    EXPECT_FALSE(line.text.empty());
    EXPECT_NE(line.text.front(), u' ');
    EXPECT_NE(line.text.back(), u' ');
    joined += (joined.empty() ? u"" : u" ") + line.text;
  }
  EXPECT_EQ(joined, text);
  // Wide enough: one line. A word wider than the line stands alone and widens the rectangle.
  EXPECT_EQ(Measure(text, DT_WORDBREAK, RECT{0, 0, full, 0}).bottom, 16);
  // Ten pixels are too few for two words side by side, so each of the three stands on a line of
  // its own: 3 x 16 = 48.
  const RECT narrow = Measure(u"a extraordinarily b", DT_WORDBREAK, RECT{0, 0, 10, 0});
  EXPECT_EQ(narrow.bottom, 48);
  EXPECT_EQ(narrow.right, Extent(u"extraordinarily"));
  // Line breaks still break inside wrapped text, and DT_SINGLELINE turns wrapping off.
  EXPECT_EQ(Measure(u"one\ntwo", DT_WORDBREAK, RECT{0, 0, 500, 0}).bottom, 32);
  // The same width that wrapped the sentence above now leaves it on one line.
  EXPECT_EQ(Measure(text, DT_WORDBREAK | DT_SINGLELINE, RECT{0, 0, width, 0}).bottom, 16);
}

TEST_F(DrawTextTest, EllipsesFitTheLineIntoTheRectangle) {
  const char16_t* sentence = u"Matrix controller status report";
  const char16_t* path = u"/usr/share/vorlane/image/Monitor/big_bg02_for_tuning.png";
  const int dots = Extent(u"...");
  struct Case {
    const char16_t* text;
    UINT flag;
    int width;
  };
  // The widths are built from extents so that each text has to be cut. The path case leaves room
  // for the last component, the dots and 30 pixels more, so that some of the beginning survives as
  // well.
  const Case cases[] = {
      {sentence, DT_END_ELLIPSIS, Extent(sentence) / 2},
      {sentence, DT_WORD_ELLIPSIS, Extent(sentence) / 2},
      {path, DT_PATH_ELLIPSIS, Extent(u"/big_bg02_for_tuning.png") + dots + 30},
      {path, DT_END_ELLIPSIS, 40},
  };
  for (const Case& c : cases) {
    const std::u16string original(c.text);
    SCOPED_TRACE(ToUtf8(original) + " flag " + std::to_string(c.flag));
    const text::TextLayout layout = Layout(c.text, RECT{0, 0, c.width, 20}, c.flag | DT_SINGLELINE);
    ASSERT_EQ(layout.lines.size(), 1u);
    const std::u16string shown = layout.lines[0].text;
    EXPECT_LE(layout.lines[0].width, c.width);
    const std::size_t dotsAt = shown.find(u"...");
    ASSERT_NE(dotsAt, std::u16string::npos);
    // Splits the shown text around the three dots. The head must be an unchanged beginning of the
    // original; the tail is empty unless the middle of a path was cut out.
    const std::u16string head = shown.substr(0, dotsAt), tail = shown.substr(dotsAt + 3);
    EXPECT_EQ(original.substr(0, head.size()), head);
    EXPECT_FALSE(head.empty());
    if (c.flag == DT_PATH_ELLIPSIS) {
      EXPECT_EQ(tail, u"/big_bg02_for_tuning.png");
    } else {
      EXPECT_TRUE(tail.empty());
    }
    if (c.flag == DT_WORD_ELLIPSIS) {
      // The character right after the kept part must be a space. If the head were "Matrix", this
      // would look at index 6.
      EXPECT_EQ(original[head.size()], u' ');  // cut at a word's end
    }

    // Drawn without clipping, the ink still stays inside the rectangle.
    TextCanvas canvas(400, 30, font);
    RECT r{5, 5, 5 + c.width, 25};
    // DT_NOCLIP is needed here: with clipping, a line that was laid out too long would be cut at
    // the edge and pass unnoticed.
    DrawTextW(canvas.dc, c.text, -1, &r, c.flag | DT_SINGLELINE | DT_NOCLIP);
    EXPECT_LE(canvas.Ink().right, r.right);
  }
  // Text that fits keeps every character; measuring never cuts.
  EXPECT_EQ(Layout(u"Short", RECT{0, 0, 200, 20}, DT_END_ELLIPSIS).lines[0].text, u"Short");
  // Measuring reports the full width of the sentence even though the rectangle is only 20 wide.
  EXPECT_EQ(Measure(sentence, DT_END_ELLIPSIS | DT_SINGLELINE, RECT{0, 0, 20, 0}).right, Extent(sentence));
}

TEST_F(DrawTextTest, MnemonicPrefixesAreTakenOutAndUnderlined) {
  EXPECT_EQ(Measure(u"&File", 0).right - 10, Extent(u"File"));
  EXPECT_EQ(Measure(u"&File", DT_NOPREFIX).right - 10, Extent(u"&File"));
  // A doubled ampersand stands for one that is shown, while the single one before the E
  // disappears.
  EXPECT_EQ(Layout(u"Save && &Exit", RECT{0, 0, 300, 20}, 0).lines[0].text, u"Save & Exit");
  EXPECT_EQ(Layout(u"&&", RECT{0, 0, 300, 20}, 0).lines[0].text, u"&");

  // The underline under the prefixed letter is ink below what the letters
  // alone leave; only under that letter.
  TextCanvas plain(200, 30, font), marked(200, 30, font);
  RECT r1{0, 0, 200, 30}, r2 = r1;
  DrawTextW(plain.dc, u"xFile", -1, &r1, DT_SINGLELINE);
  DrawTextW(marked.dc, u"x&File", -1, &r2, DT_SINGLELINE);
  const RECT a = plain.Ink(), b = marked.Ink();
  EXPECT_GT(b.bottom, a.bottom);
  // The width of F is taken as a difference, so that any adjustment between the x and the F is
  // included.
  const int xWidth = Extent(u"x"), fWidth = Extent(u"xF") - xWidth;
  for (int x = 0; x < 200; ++x) {
    // The lowest row of ink belongs to the underline alone, as none of these letters reach that
    // far down. Each column in it must be changed under the F and untouched elsewhere.
    const bool under = marked.Changed(x, b.bottom - 1);
    EXPECT_EQ(under, x >= xWidth && x < xWidth + fWidth) << x;
  }
  const text::TextLayout layout = Layout(u"x&File", RECT{0, 0, 200, 20}, 0);
  ASSERT_EQ(layout.lines[0].mnemonics.size(), 1u);
  // The mark is kept as a pixel offset from the start of the line, not as a character index.
  EXPECT_EQ(layout.lines[0].mnemonics[0].x0, xWidth);
}

TEST_F(DrawTextTest, TabsExpandToStopsOfEightAverageWidths) {
  TextCanvas canvas(8, 8, font);
  TEXTMETRICW tm;
  GetTextMetricsW(canvas.dc, &tm);
  // A tab moves to the next multiple of this width instead of adding a fixed gap. The letter a is
  // narrower than one stop, so b starts exactly at the first stop after one tab and at the second
  // after two.
  const int stop = 8 * tm.tmAveCharWidth;
  EXPECT_EQ(Measure(u"a\tb", DT_EXPANDTABS).right - 10, stop + Extent(u"b"));
  EXPECT_EQ(Measure(u"a\t\tb", DT_EXPANDTABS).right - 10, 2 * stop + Extent(u"b"));
  EXPECT_EQ(Measure(u"a\tb", 0).right - 10, Extent(u"a b"));  // not expanded: a space
}

TEST_F(DrawTextTest, ClippingKeepsInkInsideTheRectangleUnlessNoClip) {
  // The rectangle is 30 by 10, while a line is 16 high and the caption much wider, so the text
  // sticks out to the right and below.
  const RECT rect{10, 10, 40, 20};  // narrower and lower than the text
  TextCanvas clipped(200, 40, font), unclipped(200, 40, font);
  RECT r1 = rect, r2 = rect;
  DrawTextW(clipped.dc, u"Wide caption text", -1, &r1, DT_SINGLELINE);
  DrawTextW(unclipped.dc, u"Wide caption text", -1, &r2, DT_SINGLELINE | DT_NOCLIP);
  const RECT in = clipped.Ink(), out = unclipped.Ink();
  EXPECT_GE(in.left, rect.left);
  EXPECT_LE(in.right, rect.right);
  EXPECT_GE(in.top, rect.top);
  EXPECT_LE(in.bottom, rect.bottom);
  // The unclipped copy shows that the text really leaves the rectangle; otherwise the checks above
  // would prove nothing.
  EXPECT_GT(out.right, rect.right + 50);
  EXPECT_GT(out.bottom, rect.bottom);
}

TEST_F(DrawTextTest, ColourGoesToColourBytesAndAlphaStays) {
  // The canvas starts black with an alpha byte of 0x37, a value that neither clearing nor filling
  // with 255 would leave behind.
  TextCanvas canvas(120, 30, font, {0, 0, 0, 0x37});
  SetTextColor(canvas.dc, RGB(255, 255, 255));
  RECT r{0, 0, 120, 30};
  DrawTextW(canvas.dc, u"Coverage", -1, &r, DT_SINGLELINE);
  int full = 0, partial = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      const auto p = canvas.At(x, y);
      ASSERT_EQ(p[3], 0x37);
      ASSERT_EQ(p[0], p[1]);  // white on black: every colour byte is the coverage
      ASSERT_EQ(p[1], p[2]);
      // Adds one for each fully covered pixel; the next line counts the pixels on the edges of the
      // letters, which are covered in part.
      full += p[0] == 255;
      partial += p[0] > 0 && p[0] < 255;
    }
  }
  EXPECT_GT(full, 20);
  EXPECT_GT(partial, 20);  // grey anti-aliasing

  TextCanvas red(120, 30, font);
  SetTextColor(red.dc, RGB(255, 0, 0));
  r = RECT{0, 0, 120, 30};
  DrawTextW(red.dc, u"Coverage", -1, &r, DT_SINGLELINE);
  bool sawRed = false;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      const auto p = red.At(x, y);
      // The background has a full red byte as well, so red text may lower only the blue and green
      // bytes. A changed red byte would mean a wrong blend or mixed-up channels.
      EXPECT_EQ(p[2], 255);
      sawRed |= p == std::array<BYTE, 4>{0, 0, 255, 0x37};
    }
  }
  EXPECT_TRUE(sawRed);
}

TEST_F(DrawTextTest, EveryBitmapFormatTakesText) {
  // 24-bit targets take the colour, 8-bit (grey) targets its grey.
  for (int bpp : {8, 24, 32}) {
    const HBITMAP bitmap = CreateDIBitmap32(80, 20, bpp);
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    // A new DC is opaque and would fill the line cell with its background colour, which the counts
    // below would take for text.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT r{0, 0, 80, 20};
    EXPECT_EQ(DrawTextW(dc, u"Grey", -1, &r, DT_SINGLELINE), 16);
    int lit = 0, full = 0;
    for (int y = 0; y < 20; ++y) {
      const BYTE* row = BitmapRow(bitmap, y);
      // Counts bytes, not pixels: 80 at 8 bits, 240 at 24 and 320 at 32. Padding at the end of a
      // row is not looked at.
      for (int i = 0; i < 80 * bpp / 8; ++i) {
        lit += row[i] > 0;
        full += row[i] == 255;
      }
    }
    EXPECT_GT(full, 10) << bpp;
    // More lit bytes than full ones means that there are grey edges in each format.
    EXPECT_GT(lit, full) << bpp;
    // The old font and bitmap go back in before anything is deleted, and the bitmap could not be
    // deleted while still selected.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

TEST_F(DrawTextTest, OpaqueModeFillsTheLineCell) {
  TextCanvas canvas(200, 40, font);
  SetBkMode(canvas.dc, OPAQUE);
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  RECT r{10, 5, 190, 35};
  DrawTextW(canvas.dc, u"Opaque", -1, &r, DT_SINGLELINE);
  // The fill covers only the cell of the line, the text width by 16, and not the whole 180x30
  // rectangle.
  EXPECT_EQ(canvas.Ink(), (RECT{10, 5, 10 + Extent(u"Opaque"), 5 + 16}));
  // Blue comes first in memory, and the fill leaves the alpha byte alone just as the glyphs do.
  EXPECT_EQ(canvas.At(10, 5), (std::array<BYTE, 4>{255, 0, 0, 0x37}));
}

TEST_F(DrawTextTest, ViewportOriginAndClipRegionApply) {
  TextCanvas base(200, 60, font), moved(200, 60, font), clipped(200, 60, font);
  RECT r{0, 0, 200, 30};
  DrawTextW(base.dc, u"Origin", -1, &r, DT_SINGLELINE);
  SetViewportOrgEx(moved.dc, 7, 11, nullptr);
  r = RECT{0, 0, 200, 30};
  DrawTextW(moved.dc, u"Origin", -1, &r, DT_SINGLELINE);
  const RECT a = base.Ink(), b = moved.Ink();
  EXPECT_EQ(b, (RECT{a.left + 7, a.top + 11, a.right + 7, a.bottom + 11}));

  // The clip edge runs through the middle of the ink, so ink that ends exactly there shows that
  // the region cuts single columns and does not drop whole letters.
  const int mid = (a.left + a.right) / 2;
  const HRGN left = CreateRectRgn(0, 0, mid, 60);
  SelectClipRgn(clipped.dc, left);
  r = RECT{0, 0, 200, 30};
  DrawTextW(clipped.dc, u"Origin", -1, &r, DT_SINGLELINE);
  EXPECT_EQ(clipped.Ink().right, mid);
  DeleteObject(left);
}

TEST_F(DrawTextTest, NarrowTextIsUtf8) {
  TextCanvas wide(200, 30, font), narrow(200, 30, font);
  RECT r1{0, 0, 200, 30}, r2 = r1;
  const int h1 = DrawTextW(wide.dc, u"Grüße €", -1, &r1, DT_SINGLELINE);
  // The bytes of this literal must be UTF-8, so the file has to be saved and compiled in that
  // encoding.
  const int h2 = DrawTextA(narrow.dc, "Grüße €", -1, &r2, DT_SINGLELINE);
  EXPECT_EQ(h1, h2);
  EXPECT_EQ(wide.Ink(), narrow.Ink());
  // Keeps the comparison from passing on two blank canvases.
  EXPECT_GT(wide.ChangedCount(), 0);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 200; ++x) ASSERT_EQ(wide.At(x, y), narrow.At(x, y));
  }
  // A count limits the text in both forms.
  RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
  DrawTextA(narrow.dc, "Grüße €", 3, &a, DT_CALCRECT);  // "Gr" and the first byte of ü, a bad sequence
  // The count is in UTF-16 units here and in bytes above. The cut-off ü must measure like one
  // replacement character, not vanish or count twice.
  DrawTextW(wide.dc, u"Gr\uFFFD", 3, &b, DT_CALCRECT);
  EXPECT_EQ(a, b);
}

TEST_F(DrawTextTest, RepeatedCaptionsDoNotRasteriseAgain) {
  TextCanvas canvas(200, 30, font);
  RECT r{0, 0, 200, 30};
  DrawTextW(canvas.dc, u"Cached caption", -1, &r, DT_SINGLELINE);
  // Read after the first drawing, since only the growth from this point on matters.
  const std::size_t after = text::GlyphRasterCount();
  for (int i = 0; i < 3; ++i) DrawTextW(canvas.dc, u"Cached caption", -1, &r, DT_SINGLELINE);
  EXPECT_EQ(text::GlyphRasterCount(), after);
  // Neither Q nor z occurs in the first caption, so the counter has to move. This shows that it
  // really counts.
  DrawTextW(canvas.dc, u"Qz", -1, &r, DT_SINGLELINE);  // new letters are rasterised once
  EXPECT_GT(text::GlyphRasterCount(), after);
}

TEST_F(DrawTextTest, UnderlineAndStrikeoutFontsDrawLines) {
  const HFONT underlined = MakeFont(u"Arial", 16, FW_NORMAL, false, true);
  TextCanvas plain(200, 30, font), lined(200, 30, underlined);
  RECT r1{0, 0, 200, 30}, r2 = r1;
  DrawTextW(plain.dc, u"nnnn", -1, &r1, DT_SINGLELINE);
  DrawTextW(lined.dc, u"nnnn", -1, &r2, DT_SINGLELINE);
  const RECT a = plain.Ink(), b = lined.Ink();
  EXPECT_GT(b.bottom, a.bottom);
  // The line must run without gaps under the whole text, also between the letters. The n has
  // nothing below the baseline, so the lowest row can only be the underline.
  for (int x = 0; x < Extent(u"nnnn"); ++x) EXPECT_TRUE(lined.Changed(x, b.bottom - 1)) << x;
  DeleteObject(underlined);
}

TEST_F(DrawTextTest, LongTextStaysQuickWithEveryFlag) {
  // 100 000 characters in one line, with spaces every so often and without:
  // layout is linear, so each call returns at once.
  std::u16string words, oneWord(100000, u'w'), mnemonics;
  // Again 100 000 characters, but every second one is a prefix, which gives 50 000 underlined
  // letters.
  for (int i = 0; i < 50000; ++i) mnemonics += u"&m";
  // Every seventh character is a space, which makes words of six letters.
  for (int i = 0; i < 100000; ++i) words.push_back(i % 7 == 6 ? u' ' : u'a' + char16_t(i % 26));
  const UINT flags[] = {0,
                        DT_WORDBREAK,
                        DT_END_ELLIPSIS | DT_SINGLELINE,
                        DT_WORD_ELLIPSIS | DT_SINGLELINE,
                        DT_PATH_ELLIPSIS | DT_SINGLELINE,
                        DT_EXPANDTABS | DT_WORDBREAK};
  TextCanvas canvas(200, 40, font);
  for (const std::u16string* text : {&words, &oneWord, &mnemonics}) {
    for (UINT flag : flags) {
      RECT r{0, 0, 200, 40};
      // The length is passed in, so the call does not have to look for the end of the text.
      EXPECT_GT(DrawTextW(canvas.dc, text->c_str(), int(text->size()), &r, flag), 0) << flag;
    }
  }
  const text::TextLayout layout = Layout(words.c_str(), RECT{0, 0, 200, 40}, DT_END_ELLIPSIS | DT_SINGLELINE);
  // Even a line of this length must end up cut to the 200 pixels of the rectangle.
  EXPECT_LE(layout.lines[0].width, 200);
}

TEST_F(DrawTextTest, BadArgumentsReturnZero) {
  TextCanvas canvas(20, 20, font);
  RECT r{0, 0, 20, 20};
  EXPECT_EQ(DrawTextW(0, u"x", -1, &r, 0), 0);
  EXPECT_EQ(DrawTextW(canvas.dc, u"x", -1, nullptr, 0), 0);
  EXPECT_EQ(DrawTextW(canvas.dc, nullptr, 5, &r, 0), 0);
  EXPECT_EQ(DrawTextA(canvas.dc, nullptr, -1, &r, 0), 0);
  // The width would be 4294967294, more than an int can hold, so the rectangle has to be refused
  // before any arithmetic on it.
  RECT huge{-2147483647, 0, 2147483647, 10};
  EXPECT_EQ(DrawTextW(canvas.dc, u"x", -1, &huge, 0), 0);
  // A deleted font falls back to the default font instead of failing.
  const HFONT gone = MakeFont(u"Arial", 30);
  // The font is deleted while it is still selected, so the DC holds a stale handle when the text
  // is measured.
  SelectObject(canvas.dc, gone);
  DeleteObject(gone);
  r = RECT{0, 0, 0, 0};
  EXPECT_GT(DrawTextW(canvas.dc, u"x", -1, &r, DT_CALCRECT), 0);
  // Neither the refused calls nor the measuring may have touched a pixel.
  EXPECT_EQ(canvas.ChangedCount(), 0);
}

}  // namespace
