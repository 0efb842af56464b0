/*
 * Exercises the path from a requested font description to a usable font: which family it resolves
 * to, what metrics and extents it yields, and how its handle behaves as a GDI object. Tests
 * usually create a font with MakeFont, select it into a small TextCanvas and compare what the DC
 * reports with the requested height or weight. One test runs in a child process, because it needs
 * an engine that has not started yet.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/gdi/FontObject.h"
#include "text_TestUtil.h"

namespace {

using namespace win;
using texttest::MakeFont;

// The lookup result is dereferenced unchecked, so callers assert that the handle is nonzero first.
std::string FamilyOf(HFONT font) { return gdi::LookupFont(font)->instance->Family(); }

// The canvas is destroyed on return, which deselects the font, so the caller may delete it
// straight away.
TEXTMETRICW MetricsOf(HFONT font) {
  texttest::TextCanvas canvas(4, 4, font);
  TEXTMETRICW tm;
  EXPECT_TRUE(GetTextMetricsW(canvas.dc, &tm));
  return tm;
}

TEST(TextFont, EngineIsReady) {
  std::string error;
  EXPECT_TRUE(TextEngineReady(&error)) << error;
}

// The parent sees only the exit status and standard error, so four conditions are folded into one
// code: 3 if all hold, 1 if any fails. The variable must be set before the first engine call.
[[noreturn]] void StartWithoutFonts(const std::string& conf) {
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  std::string error;
  const bool ready = TextEngineReady(&error);
  const HFONT font = MakeFont(u"Arial", 12);
  texttest::TextCanvas canvas(20, 20, font);
  RECT r{0, 0, 20, 20};
  const int drawn = DrawTextW(canvas.dc, u"x", -1, &r, 0);
  std::exit(!ready && font == 0 && drawn == 0 && error.find("font") != std::string::npos ? 3 : 1);
}

// Runs in a fresh process (the engine starts once per process): with a
// fontconfig configuration that knows no font directory, the engine says so
// on standard error and fonts fail cleanly.
TEST(TextFontDeathTest, NoFontsIsAClearErrorNotACrash) {
  // The threadsafe style re-executes the test binary instead of merely forking, so the child does
  // not inherit an engine started by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorlane_text_nofonts";
  std::filesystem::create_directories(dir);
  const std::string conf = (dir / "fonts.conf").string();
  std::FILE* f = std::fopen(conf.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", f);
  std::fclose(f);
  EXPECT_EXIT(StartWithoutFonts(conf), ::testing::ExitedWithCode(3), "fontconfig finds no font");
}

TEST(TextFont, FamiliesResolveThroughFontconfig) {
  // Arial has a metric-compatible stand-in; unknown families fall back to
  // fontconfig's best match instead of failing.
  const HFONT arial = MakeFont(u"Arial", -12);
  ASSERT_TRUE(arial);
  EXPECT_EQ(FamilyOf(arial), "Liberation Sans");
  // Which family these names resolve to depends on the installed fonts, so only a nonempty family
  // and plausible metrics are required.
  for (const char16_t* name : {u"Tahoma", u"No Such Family 4711", u""}) {
    const HFONT f = MakeFont(name, -12);
    ASSERT_TRUE(f) << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_FALSE(FamilyOf(f).empty());
    const TEXTMETRICW tm = MetricsOf(f);
    EXPECT_GT(tm.tmHeight, 12);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    DeleteObject(f);
  }
  DeleteObject(arial);
}

// For 16, the cell font reports tmHeight 16, while the -16 font reports 16 only after internal
// leading is subtracted, so its full height is larger.
TEST(TextFont, PositiveHeightIsTheCellNegativeHeightTheEm) {
  for (int h : {8, 11, 13, 15, 16, 20, 24, 37, 72}) {
    const HFONT cell = MakeFont(u"Arial", h);
    const HFONT em = MakeFont(u"Arial", -h);
    const TEXTMETRICW c = MetricsOf(cell);
    const TEXTMETRICW e = MetricsOf(em);
    EXPECT_EQ(c.tmHeight, h) << h;
    EXPECT_EQ(c.tmAscent + c.tmDescent, c.tmHeight) << h;
    EXPECT_EQ(e.tmHeight - e.tmInternalLeading, h) << h;
    EXPECT_GT(e.tmHeight, c.tmHeight) << h;  // the cell of an em-sized font is taller than the em
    DeleteObject(cell);
    DeleteObject(em);
  }
}

TEST(TextFont, StylesChangeWidthsAndGetObjectReturnsTheLogicalFont) {
  const HFONT regular = MakeFont(u"Arial", -14);
  const HFONT bold = MakeFont(u"Arial", -14, FW_BOLD);
  texttest::TextCanvas canvas(4, 4, regular);
  SIZE r, b;
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Settings", 8, &r));
  SelectObject(canvas.dc, bold);
  ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc, u"Settings", 8, &b));
  EXPECT_GT(b.cx, r.cx);
  EXPECT_EQ(b.cy, r.cy);
  // Takes bold out of the DC before it is deleted, as the canvas outlives that call.
  SelectObject(canvas.dc, regular);

  LOGFONTW back;
  ASSERT_EQ(GetObject(bold, sizeof back, &back), int(sizeof back));
  // The request comes back unresolved: the height keeps its sign and the face stays Arial, not the
  // substituted family.
  EXPECT_EQ(back.lfHeight, -14);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"Arial");
  EXPECT_EQ(GetObjectType(bold), DWORD(OBJ_FONT));
  DeleteObject(bold);
  DeleteObject(regular);
}

TEST(TextFont, FontObjectsAreCountedAndDeleted) {
  // Compared as a difference, since other fonts may already be alive in the process.
  const std::size_t before = LiveGdiObjects(OBJ_FONT);
  const HFONT f = MakeFont(u"Arial", 12);
  EXPECT_EQ(LiveGdiObjects(OBJ_FONT), before + 1);
  EXPECT_TRUE(DeleteObject(f));
  EXPECT_EQ(LiveGdiObjects(OBJ_FONT), before);
  EXPECT_EQ(GetObjectType(f), 0u);
}

TEST(TextFont, HostileRequestsDoNotFail) {
  LOGFONTW lf;
  EXPECT_FALSE(CreateFontIndirectW(nullptr));
  for (LONG h : {0, 1, -1, 100000, -100000, 2147483647, -2147483647}) {
    lf.lfHeight = h;
    // Odd heights get 5000 and even ones, including 0, get -3, both outside the 0 to 1000 weight
    // range.
    lf.lfWeight = (h & 1) ? 5000 : -3;
    for (char16_t& c : lf.lfFaceName) c = u'\xD800';  // unpaired surrogates, no terminator
    const HFONT f = CreateFontIndirectW(&lf);
    ASSERT_TRUE(f) << h;
    const TEXTMETRICW tm = MetricsOf(f);
    EXPECT_GT(tm.tmHeight, 0) << h;
    DeleteObject(f);
  }
}

TEST(TextFont, ExtentOfNothingAndBadArguments) {
  const HFONT f = MakeFont(u"Arial", 16);
  texttest::TextCanvas canvas(4, 4, f);
  // Starts nonzero so that a width of 0 proves the call wrote it; the height is still the full
  // 16-pixel cell.
  SIZE s{5, 5};
  EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, u"", 0, &s));
  EXPECT_EQ(s.cx, 0);
  EXPECT_EQ(s.cy, 16);
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc, nullptr, 3, &s));
  EXPECT_FALSE(GetTextExtentPoint32W(0, u"a", 1, &s));
  TEXTMETRICW tm;
  EXPECT_FALSE(GetTextMetricsW(0, &tm));
  DeleteObject(f);
}

}  // namespace
