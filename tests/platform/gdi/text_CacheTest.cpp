// The text engine's shortcuts against the plain way: shaped runs kept per
// sized face give the same glyphs, metrics and pixels as shaping afresh, also
// after the text or the font changes and after old runs were let go; the
// four-at-a-time coverage blend gives the same bytes as the per-pixel rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/FontEngine.h"
#include "platform/gdi/FontObject.h"
#include "platform/gdi/TextRaster.h"
#include "text_TestUtil.h"

namespace {

using namespace win;
using texttest::MakeFont;
using texttest::TextCanvas;

// Turns the shape cache off for the life of the object.
struct UncachedShaping {
  UncachedShaping() { text::SetShapeCacheEnabled(false); }
  ~UncachedShaping() { text::SetShapeCacheEnabled(true); }
};

struct Drawn {
  RECT measured;
  std::vector<std::uint8_t> pixels;
};

Drawn Draw(HFONT font, const std::u16string& s, UINT format) {
  TextCanvas canvas(160, 48, font);
  Drawn out;
  out.measured = RECT{4, 4, 4, 4};
  DrawTextW(canvas.dc, s.c_str(), -1, &out.measured, format | DT_CALCRECT);
  RECT r{4, 4, 156, 44};
  DrawTextW(canvas.dc, s.c_str(), -1, &r, format);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const auto p = canvas.At(x, y);
      out.pixels.insert(out.pixels.end(), p.begin(), p.end());
    }
  }
  return out;
}

TEST(TextCache, CachedShapingDrawsAndMeasuresAsShapingAfresh) {
  const HFONT arial = MakeFont(u"Arial", 16);
  const HFONT boldSerif = MakeFont(u"DejaVu Serif", -13, FW_BOLD);
  const HFONT italic = MakeFont(u"Arial", 22, FW_NORMAL, true);
  const std::vector<std::u16string> texts = {u"Network status: good",
                                             u"Network status: bad",
                                             u"&File",
                                             u"ffi fl office",
                                             u"a\tb\tc",
                                             u"Long words wrap onto\r\nseveral lines here",
                                             u"e\u0301\u0302 \u0915\u094D\u0937",
                                             u"W"};
  const UINT formats[] = {DT_CENTER | DT_VCENTER | DT_SINGLELINE, DT_WORDBREAK | DT_EXPANDTABS,
                          DT_END_ELLIPSIS | DT_SINGLELINE};
  // Every text in every font twice over with the cache on, so that the second
  // round is served from it, against the same with the cache off. The fonts
  // alternate, so a run of one font must not answer for another.
  for (int round = 0; round < 2; ++round) {
    for (const std::u16string& s : texts) {
      for (HFONT font : {arial, boldSerif, italic}) {
        for (UINT format : formats) {
          const Drawn cached = Draw(font, s, format);
          Drawn fresh;
          {
            UncachedShaping off;
            fresh = Draw(font, s, format);
          }
          SCOPED_TRACE(testing::Message()
                       << "round " << round << ", text " << (&s - texts.data()) << ", format " << format);
          EXPECT_EQ(cached.measured, fresh.measured);
          EXPECT_EQ(cached.pixels, fresh.pixels);
        }
      }
    }
  }
  for (HFONT font : {arial, boldSerif, italic}) DeleteObject(font);
}

// More texts than a face keeps: the oldest runs leave, and a text shaped
// again after that still gets its own glyphs.
TEST(TextCache, RunsLetGoAreShapedAgainCorrectly) {
  const HFONT font = MakeFont(u"Arial", 15);
  text::FontInstance& instance = *gdi::LookupFont(font)->instance;
  auto same = [](const std::vector<text::ShapedGlyph>& a, const std::vector<text::ShapedGlyph>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].glyph != b[i].glyph || a[i].x != b[i].x || a[i].y != b[i].y || a[i].advance != b[i].advance ||
          a[i].cluster != b[i].cluster)
        return false;
    }
    return true;
  };
  std::vector<std::u16string> texts;
  for (std::size_t i = 0; i < 3 * text::kShapeCacheRuns; ++i) {
    texts.push_back(u"caption " + std::u16string(i % 7 + 1, char16_t(u'a' + i % 26)) + char16_t(u'A' + i / 26));
  }
  texts.push_back(std::u16string(text::kShapeCacheTextLimit + 1, u'x'));  // too long to keep
  auto check = [&](const std::u16string& s) {
    std::vector<text::ShapedGlyph> cached, fresh;
    const int cachedWidth = instance.Shape(s, &cached);
    UncachedShaping off;
    const int freshWidth = instance.Shape(s, &fresh);
    EXPECT_EQ(cachedWidth, freshWidth);
    EXPECT_TRUE(same(cached, fresh)) << "text of " << s.size() << " units";
  };
  // Each text as it comes (kept, letting an old one go once the face is
  // full), then one shaped twenty texts ago (kept still, when it fits) and
  // then the first one (let go long ago, shaped again).
  for (std::size_t i = 0; i < texts.size(); ++i) {
    check(texts[i]);
    check(texts[i - std::min<std::size_t>(i, 20)]);
    check(texts[0]);
  }
  DeleteObject(font);
}

// Every coverage over every colour byte, in rows of every length up to
// eleven pixels so that the tails after whole groups of four are covered too.
TEST(TextCache, FourPixelBlendEqualsThePerPixelRule) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> coverage(65536), base(4 * 65536);
  for (int i = 0; i < 65536; ++i) {
    coverage[i] = std::uint8_t(i & 0xFF);
    base[4 * i] = std::uint8_t(i >> 8);
    base[4 * i + 1] = std::uint8_t(255 - (i >> 8));
    base[4 * i + 2] = std::uint8_t(random());
    base[4 * i + 3] = std::uint8_t(random());
  }
  for (COLORREF colour : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(12, 200, 97), RGB(255, 0, 128)}) {
    std::vector<std::uint8_t> fast = base, slow = base;
    text::BlendCoverage32(fast.data(), coverage.data(), 65536, colour);
    text::BlendCoverage32Reference(slow.data(), coverage.data(), 65536, colour);
    ASSERT_EQ(fast, slow) << "colour " << colour;
    for (int length = 1; length <= 11; ++length) {
      for (int start : {0, 1, 4099}) {
        std::vector<std::uint8_t> f = base, s = base;
        text::BlendCoverage32(f.data() + 4 * start, coverage.data() + 253 + start, length, colour);
        text::BlendCoverage32Reference(s.data() + 4 * start, coverage.data() + 253 + start, length, colour);
        ASSERT_EQ(f, s) << "colour " << colour << ", length " << length << ", start " << start;
      }
    }
  }
}

// The same for 8-bit targets, sixteen pixels at a time: every coverage over
// every byte, and rows of every length up to 35 pixels.
TEST(TextCache, SixteenPixelGreyBlendEqualsThePerPixelRule) {
  std::vector<std::uint8_t> coverage(65536), base(65536);
  for (int i = 0; i < 65536; ++i) {
    coverage[i] = std::uint8_t(i & 0xFF);
    base[i] = std::uint8_t(i >> 8);
  }
  for (BYTE grey : {0, 1, 128, 254, 255}) {
    std::vector<std::uint8_t> fast = base, slow = base;
    text::BlendCoverage8(fast.data(), coverage.data(), 65536, grey);
    text::BlendCoverage8Reference(slow.data(), coverage.data(), 65536, grey);
    ASSERT_EQ(fast, slow) << "grey " << int(grey);
    for (int length = 1; length <= 35; ++length) {
      for (int start : {0, 1, 4099}) {
        std::vector<std::uint8_t> f = base, s = base;
        text::BlendCoverage8(f.data() + start, coverage.data() + 253 + start, length, grey);
        text::BlendCoverage8Reference(s.data() + start, coverage.data() + 253 + start, length, grey);
        ASSERT_EQ(f, s) << "grey " << int(grey) << ", length " << length << ", start " << start;
      }
    }
  }
}

}  // namespace
