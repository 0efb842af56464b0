// Text drawn as a careless or hostile caller would: glyphs far outside the
// clip, more distinct glyphs than the cache holds at the largest size, and
// layouts whose sizes pass what an int holds.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/gdi/FontEngine.h"
#include "text_TestUtil.h"

namespace {

using namespace win;
using texttest::MakeFont;
using texttest::TextCanvas;

TEST(HostileText, GlyphsOutsideTheClipAreNotRasterised) {
  const HFONT font = MakeFont(u"Arial", 40);
  TextCanvas canvas(100, 60, font);
  // Letters no other test draws at this size, all of them off the canvas or
  // outside the rectangle's clip.
  const std::u16string text = u"\u0391\u0392\u0393\u0394\u0395\u0396\u0397\u0398";
  const std::size_t before = text::GlyphRasterCount();
  for (RECT r : {RECT{-2000, 0, -1000, 60}, RECT{0, 5000, 100, 5060}, RECT{20, 20, 20, 20}}) {
    DrawTextW(canvas.dc, text.c_str(), -1, &r, DT_SINGLELINE);
  }
  EXPECT_EQ(text::GlyphRasterCount(), before);
  EXPECT_EQ(canvas.ChangedCount(), 0);
  DeleteObject(font);
}

// Skipping glyphs outside the clip changes no pixel: text drawn into a narrow
// rectangle equals the same text drawn whole, inside that rectangle.
TEST(HostileText, ClippedTextMatchesWholeTextInsideTheClip) {
  struct Case {
    int height;
    bool italic;
    int weight;
  } cases[] = {{16, false, FW_NORMAL}, {40, true, FW_NORMAL}, {90, true, FW_BOLD}, {-300, false, FW_BOLD}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    const HFONT font = MakeFont(u"DejaVu Serif", c.height, c.weight, c.italic);
    const char16_t* text = u"fjWAVy\u00C5g|fjW";
    TextCanvas whole(500, 300, font), clipped(500, 300, font);
    RECT all{3, 2, 500, 300};
    DrawTextW(whole.dc, text, -1, &all, DT_SINGLELINE | DT_NOCLIP);
    for (RECT clip : {RECT{3, 2, 40, 300}, RECT{3, 2, 500, 10}, RECT{3, 2, 171, 57}}) {
      clipped.Fill({255, 255, 255, 0x37});
      RECT r = clip;
      DrawTextW(clipped.dc, text, -1, &r, DT_SINGLELINE);
      for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 500; ++x) {
          const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
          if (inside) {
            ASSERT_EQ(clipped.At(x, y), whole.At(x, y)) << x << "," << y;
          } else {
            ASSERT_FALSE(clipped.Changed(x, y)) << x << "," << y;
          }
        }
      }
    }
    DeleteObject(font);
  }
}

TEST(HostileText, TheGlyphCacheIsBoundedAndLetsTheOldestGo) {
  // The largest size: each glyph is megabytes.
  const HFONT font = MakeFont(u"DejaVu Sans", -2048);
  TextCanvas canvas(64, 64, font);
  auto draw = [&](char16_t c) {
    const char16_t text[2] = {c, 0};
    RECT r{0, 0, 64, 64};
    DrawTextW(canvas.dc, text, 1, &r, DT_SINGLELINE | DT_NOCLIP);
  };
  std::size_t rasterised = text::GlyphRasterCount();
  std::size_t largest = 0;
  for (char16_t c = u'A'; c <= u'Z'; ++c) {
    const std::size_t bytes = text::GlyphCacheBytes();
    draw(c);
    largest = std::max(largest, text::GlyphCacheBytes() > bytes ? text::GlyphCacheBytes() - bytes : 0);
  }
  for (char16_t c = u'a'; c <= u'z'; ++c) draw(c);
  EXPECT_EQ(text::GlyphRasterCount() - rasterised, 52u);
  EXPECT_GT(largest, std::size_t(1) << 20) << "glyphs of megabytes each";
  EXPECT_LE(text::GlyphCacheBytes(), text::kGlyphCacheBudget);
  // The last letter is still cached; the first one went.
  rasterised = text::GlyphRasterCount();
  draw(u'z');
  EXPECT_EQ(text::GlyphRasterCount(), rasterised);
  draw(u'A');
  EXPECT_EQ(text::GlyphRasterCount(), rasterised + 1);
  EXPECT_LE(text::GlyphCacheBytes(), text::kGlyphCacheBudget);
  DeleteObject(font);
}

TEST(HostileText, HugeLayoutsSaturateInsteadOfWrapping) {
  // The tallest cell the engine opens.
  const HFONT font = MakeFont(u"DejaVu Sans", 100000);
  TextCanvas canvas(120, 80, font);
  struct Case {
    std::u16string text;
    UINT format;
    bool wide;  // too wide rather than too tall
    std::vector<UINT> aligns;
  } cases[] = {
      // 300 000 lines of 8192 pixels; 300 000 tab stops of about 8300.
      {std::u16string(300000, u'\n') + u"x", 0, false, {0u}},
      {u"x" + std::u16string(300000, u'\t') + u"x",
       DT_EXPANDTABS | DT_SINGLELINE,
       true,
       {UINT(DT_CENTER), UINT(DT_RIGHT | DT_BOTTOM)}},
      {u"x" + std::u16string(300000, u'\t') + u"&x", DT_EXPANDTABS, true, {0u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    RECT r{10, 10, 10, 10};
    const int h = DrawTextW(canvas.dc, c.text.c_str(), int(c.text.size()), &r, c.format | DT_CALCRECT);
    if (c.wide) {
      EXPECT_EQ(r.right, INT_MAX);
      EXPECT_GT(h, 0);
    } else {
      EXPECT_EQ(h, INT_MAX);
      EXPECT_EQ(r.bottom, INT_MAX);
    }
    // Drawn: only the rectangle's pixels change.
    for (UINT align : c.aligns) {
      canvas.Fill({255, 255, 255, 0x37});
      RECT box{20, 10, 100, 70};
      DrawTextW(canvas.dc, c.text.c_str(), int(c.text.size()), &box, c.format | align);
      const RECT ink = canvas.Ink();
      if (ink.right > 0) {
        EXPECT_GE(ink.left, 20);
        EXPECT_GE(ink.top, 10);
        EXPECT_LE(ink.right, 100);
        EXPECT_LE(ink.bottom, 70);
      }
    }
  }
  DeleteObject(font);
}

}  // namespace
