// Labels: automatic size measured through DoDrawText, the edge that stays
// fixed, vertical layout, and how the text is painted.
#include "controls_fixture.h"
#include "platform/gdi/Text.h"
#include "platform/vcl/StdCtrls.h"

namespace controls_test {
namespace {

using namespace win;

// What DrawTextW measures for `text` in `font` (single line unless `flags` says otherwise).
TSize Measure(TFont* font, const std::u16string& text, UINT flags = 0, int width = 0) {
  TFont copy;
  copy.Assign(font);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, copy.Handle());
  // Left and top are zero, so the right and bottom that DT_CALCRECT writes back are the text's
  // width and height. The starting width matters only with DT_WORDBREAK, where it is the width at
  // which lines break.
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &r, flags | DT_CALCRECT | DT_EXPANDTABS);
  // The old font goes back before the DC is deleted, and `copy` lives until the return, so its
  // handle is never freed while still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  return TSize(r.right, r.bottom);
}

class LabelTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = NewForm(0, 0, 400, 200);
  }
  // The font and parent are set before the caption, so with automatic size on, as it is by default
  // here, the caption is measured in Arial 18. The form owns the label.
  TLabel* NewLabel(const std::u16string& caption) {
    auto* l = new TLabel(form);
    l->Font()->SetName(u"Arial");
    l->Font()->SetHeight(18);
    l->SetParent(form);
    l->SetCaption(caption);
    return l;
  }
  TForm* form = nullptr;
};

TEST_F(LabelTest, AutoSizeTakesTheMeasuredText) {
  TLabel* l = NewLabel(u"Hello, panel");
  TSize expected = Measure(l->Font(), u"Hello, panel");
  // If both measurements were zero, the equalities below would hold without proving anything.
  ASSERT_GT(expected.cx, 20);
  EXPECT_EQ(l->Width(), expected.cx);
  EXPECT_EQ(l->Height(), expected.cy);
  // An empty caption keeps one line's height; a font change measures again.
  l->SetCaption(u"");
  EXPECT_EQ(l->Height(), expected.cy);
  l->Font()->SetHeight(30);
  // A single space gives the height of one line in the new font, which an empty caption must
  // match.
  EXPECT_EQ(l->Height(), Measure(l->Font(), u" ").cy);
  EXPECT_GT(l->Height(), expected.cy);
  // Without AutoSize the size stays as written.
  l->SetAutoSize(false);
  l->SetBounds(0, 0, 7, 8);
  l->SetCaption(u"Something longer");
  EXPECT_EQ(l->BoundsRect(), TRect(0, 0, 7, 8));
}

TEST_F(LabelTest, AlignmentDecidesWhichEdgeStays) {
  struct Case {
    TAlignment alignment;
    // For a left of 200 and a width growing from 20 to 150, right alignment gives 200 + 20 - 150 =
    // 70 and keeps the right edge at 220. Centring gives 200 + (-130) / 2 = 135 and keeps the
    // middle at 210. An odd difference truncates towards zero, and the label must round the same
    // way.
    int expectedLeft(int oldLeft, int oldWidth, int newWidth) const {
      switch (alignment) {
        case taRightJustify: return oldLeft + oldWidth - newWidth;
        case taCenter: return oldLeft + (oldWidth - newWidth) / 2;
        default: return oldLeft;
      }
    }
  };
  for (Case c : {Case{taLeftJustify}, Case{taRightJustify}, Case{taCenter}}) {
    TLabel* l = NewLabel(u"ab");
    l->SetAlignment(c.alignment);
    l->SetLeft(200);
    int oldWidth = l->Width();
    l->SetCaption(u"a much longer caption");
    EXPECT_EQ(l->Left(), c.expectedLeft(200, oldWidth, l->Width())) << int(c.alignment);
    // Without growth all three alignments would expect the same left edge.
    EXPECT_GT(l->Width(), oldWidth);
    l->Free();
  }
}

TEST_F(LabelTest, WordWrapMeasuresAtTheCurrentWidth) {
  TLabel* l = NewLabel(u"one");
  int lineHeight = l->Height();
  // Automatic size is off while the width is written, so 60 stays in place until wrapping is on
  // and measuring starts again.
  l->SetAutoSize(false);
  l->SetWidth(60);
  l->SetWordWrap(true);
  l->SetAutoSize(true);
  l->SetCaption(u"alpha beta gamma delta epsilon");
  TSize wrapped = Measure(l->Font(), u"alpha beta gamma delta epsilon", DT_WORDBREAK, 60);
  EXPECT_EQ(l->Height(), wrapped.cy);
  EXPECT_GE(l->Height(), 3 * lineHeight);
  // The label may shrink to its longest line but must not grow past the width it wrapped at.
  EXPECT_LE(l->Width(), 60);
}

// A label whose measured text is always 21 pixels high; it records where it is asked to draw.
class FixedLabel : public TCustomLabel {
 public:
  using TCustomLabel::TCustomLabel;
  std::vector<std::pair<TRect, UINT>> draws;
  // Measuring calls get a fixed 30 x 21 answer and leave no record, so `draws` holds real drawing
  // calls only.
  void DoDrawText(TRect& rect, UINT flags) override {
    if (flags & DT_CALCRECT) {
      rect.Bottom = rect.Top + 21;
      rect.Right = rect.Left + 30;
      return;
    }
    draws.push_back({rect, flags});
  }
};

TEST_F(LabelTest, LayoutMovesTheTextDownAndFlagsFollowTheSettings) {
  struct Case {
    TTextLayout layout;
    TAlignment alignment;
    bool wordWrap;
    int top;
    UINT flags;
  };
  // The label is 40 high and the text 21, which leaves 19 pixels: centring starts at 19 / 2 = 9
  // after truncation, the bottom layout at 19.
  const Case cases[] = {
      {tlTop, taLeftJustify, false, 0, DT_EXPANDTABS | DT_LEFT},
      {tlCenter, taCenter, false, 9, DT_EXPANDTABS | DT_CENTER},
      {tlBottom, taRightJustify, true, 19, DT_EXPANDTABS | DT_RIGHT | DT_WORDBREAK},
  };
  for (const Case& c : cases) {
    auto* l = new FixedLabel(form);
    l->SetParent(form);
    l->SetAutoSize(false);
    l->SetBounds(10, 10, 80, 40);
    l->SetLayout(c.layout);
    l->SetAlignment(c.alignment);
    l->SetWordWrap(c.wordWrap);
    // Drops anything recorded during setup, so the single entry expected below comes from the
    // paint message.
    l->draws.clear();
    HDC dc = CreateCompatibleDC(0);
    l->Perform(WM_PAINT, WPARAM(dc), 0);
    DeleteDC(dc);
    ASSERT_EQ(l->draws.size(), 1u) << int(c.layout);
    // The whole rectangle is shifted, not shortened: with top 9 it ends at 49, below the label's
    // own 40.
    EXPECT_EQ(l->draws[0].first, TRect(0, c.top, 80, 40 + c.top)) << int(c.layout);
    EXPECT_EQ(l->draws[0].second, c.flags) << int(c.layout);
    l->Free();
  }
  // Automatic size comes from the same DoDrawText.
  auto* l = new FixedLabel(form);
  l->SetParent(form);
  l->SetCaption(u"x");
  EXPECT_EQ(l->Width(), 30);
  EXPECT_EQ(l->Height(), 21);
}

// Reads four bytes per pixel in blue, green, red order. The coordinates must lie inside the
// bitmap, as nothing here checks them.
COLORREF PixelAt(HBITMAP bmp, int x, int y) {
  const BYTE* p = BitmapRow(bmp, y) + x * 4;
  return RGB(p[2], p[1], p[0]);
}

TEST_F(LabelTest, PaintsBackgroundUnlessTransparentAndGreysWhenDisabled) {
  TLabel* l = NewLabel(u"W");
  l->Font()->SetHeight(60);
  l->Font()->SetColor(clBlue);
  l->SetColor(clYellow);
  struct Case {
    bool transparent;
    bool enabled;
    COLORREF background;
    COLORREF text;
  };
  // The target is filled red before each paint, so a red corner means the label left the
  // background alone, and a yellow one that it filled it. The disabled case keeps the blue font
  // colour set above, yet must draw in clGrayText.
  const Case cases[] = {
      {false, true, clYellow, clBlue},
      {true, true, clRed, clBlue},
      {true, false, clRed, clGrayText},
  };
  for (const Case& c : cases) {
    l->SetTransparent(c.transparent);
    l->SetEnabled(c.enabled);
    TBitmap target(l->Width(), l->Height());
    target.Canvas()->Brush()->SetColor(clRed);
    target.Canvas()->FillRect(TRect(0, 0, l->Width(), l->Height()));
    l->Perform(WM_PAINT, WPARAM(target.Canvas()->Handle()), 0);
    HBITMAP bmp = target.Handle();
    EXPECT_EQ(PixelAt(bmp, 0, 0), c.background) << c.transparent << c.enabled;
    // Somewhere a glyph covers whole pixels in the text colour.
    bool found = false;
    // Only an exact match counts, so blended pixels at glyph edges do not satisfy it; the search
    // stops at the first hit.
    for (int y = 0; y < l->Height() && !found; ++y)
      for (int x = 0; x < l->Width() && !found; ++x) found = PixelAt(bmp, x, y) == c.text;
    EXPECT_TRUE(found) << c.transparent << c.enabled;
  }
}

TEST_F(LabelTest, EllipsisAndAcceleratorFlagsReachTheTextDrawing) {
  // The label's drawing must equal DrawTextW with the expected flags.
  struct Case {
    const char* name;
    bool autoSize;
    TEllipsisPosition ellipsis;
    bool showAccel;
    std::u16string caption;
    UINT flags;
  };
  // The third case asks for an ellipsis but expects no flag, because automatic size takes
  // precedence over it.
  const Case cases[] = {
      {"end ellipsis on a fixed-size label", false, epEndEllipsis, true, u"abcdefghijklmnopqrstuvwxyz",
       DT_END_ELLIPSIS},
      {"path ellipsis", false, epPathEllipsis, true, u"aaaa/bbbb/cccc/dddd/eeee.txt", DT_PATH_ELLIPSIS},
      {"no ellipsis while the label sizes itself", true, epEndEllipsis, true, u"abcdefghij", 0},
      {"accelerator underlined", true, epNone, true, u"&File", 0},
      {"accelerator shown as typed", true, epNone, false, u"&File", DT_NOPREFIX},
  };
  for (const Case& c : cases) {
    TLabel* l = NewLabel(c.caption);
    l->SetTransparent(true);
    l->Font()->SetColor(clBlack);
    l->SetShowAccelChar(c.showAccel);
    l->SetEllipsisPosition(c.ellipsis);
    if (!c.autoSize) {
      l->SetAutoSize(false);
      // At 70 pixels the long captions do not fit, so the ellipsis flags change what is drawn.
      l->SetWidth(70);
    }
    int w = l->Width(), h = l->Height();
    TBitmap drawn(w, h), expected(w, h);
    // Both bitmaps start out white, so pixels that neither drawing touches compare equal.
    for (TBitmap* b : {&drawn, &expected}) {
      b->Canvas()->Brush()->SetColor(clWhite);
      b->Canvas()->FillRect(TRect(0, 0, w, h));
    }
    l->Perform(WM_PAINT, WPARAM(drawn.Canvas()->Handle()), 0);
    TFont font;
    font.Assign(l->Font());
    HDC dc = expected.Canvas()->Handle();
    SelectObject(dc, font.Handle());
    SetTextColor(dc, clBlack);
    // Matches the transparent label, which leaves the white behind its glyphs.
    SetBkMode(dc, TRANSPARENT);
    RECT r{0, 0, w, h};
    DrawTextW(dc, c.caption.c_str(), int(c.caption.size()), &r, DT_EXPANDTABS | DT_LEFT | c.flags);
    bool same = true;
    for (int y = 0; y < h && same; ++y)
      for (int x = 0; x < w && same; ++x) same = PixelAt(drawn.Handle(), x, y) == PixelAt(expected.Handle(), x, y);
    EXPECT_TRUE(same) << c.name;
    l->Free();
  }
}

}  // namespace
}  // namespace controls_test
