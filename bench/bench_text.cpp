// Text painting: a 20-character caption at height 15 drawn with the outer-glow
// painter (radius 3) onto a 32-bit bitmap, beside the plain painter and a bare
// DrawText of the same caption, in one run. DrawText is set against the least
// any text engine must do for it: a direct HarfBuzz shape of the caption and a
// blit of glyph images cached beforehand (BM_DirectShapeAndBlit), the glow
// painter against the plain painter, and the glow painter with a new caption
// every call against the plain painter, with and without new captions. The glyph
// counter shows that a repeated caption rasterises nothing; the uncached
// case, which opens a new size every time, shows what the glyph cache saves. Ratios are printed after the table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/Painter/TextPainter.h"
#include "platform/gdi/FontEngine.h"

namespace {

constexpr char16_t kCaption[] = u"Network status: good";  // 20 characters
static_assert(sizeof kCaption / sizeof kCaption[0] == 21);
constexpr win::UINT kFormat = win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE;

std::unique_ptr<vcl::TBitmap> CaptionBitmap() {
  auto bitmap = std::make_unique<vcl::TBitmap>();
  bitmap->SetPixelFormat(vcl::pf32bit);
  bitmap->SetSize(200, 30);
  vcl::TFont* font = bitmap->Canvas()->Font();
  font->SetName(u"Arial");
  font->SetHeight(15);
  font->SetColor(vcl::clBlack);
  return bitmap;
}

void CountGlyphs(benchmark::State& state, std::size_t before) {
  state.counters["glyphs_rasterised_per_call"] =
      benchmark::Counter(double(win::text::GlyphRasterCount() - before) / double(state.iterations()));
}

void BM_PlainPaintText(benchmark::State& state) {
  auto bitmap = CaptionBitmap();
  const vcl::TRect rect(0, 0, 200, 30);
  SharedTextPainter()->PaintText(bitmap.get(), kCaption, rect, kFormat, false, true);
  const std::size_t before = win::text::GlyphRasterCount();
  for (auto _ : state) SharedTextPainter()->PaintText(bitmap.get(), kCaption, rect, kFormat, false, true);
  CountGlyphs(state, before);
}

void BM_OuterGlowPaintText(benchmark::State& state) {
  auto bitmap = CaptionBitmap();
  const vcl::TRect rect(0, 0, 200, 30);
  auto* glow = new TOuterGlowTextPainter();
  glow->m_radius = 3;
  glow->m_offset = {1, 1};
  glow->m_opacity = 192;
  glow->PaintText(bitmap.get(), kCaption, rect, kFormat, false, true);
  const std::size_t before = win::text::GlyphRasterCount();
  for (auto _ : state) glow->PaintText(bitmap.get(), kCaption, rect, kFormat, false, true);
  CountGlyphs(state, before);
  glow->Release();
}

// A hundred captions of 20 characters. Each benchmark takes them in turn from
// where its last run stopped, so a caption comes back only after the 99 others:
// more than the painters keep finished glows of or remember having made (a
// glow is kept when asked for twice within 64 new ones), and more than a sized
// font keeps shaped texts of. Every call works its glow out afresh.
const std::vector<std::u16string>& ChangingCaptions() {
  static const std::vector<std::u16string> captions = [] {
    std::vector<std::u16string> list;
    for (int i = 0; i < 100; ++i)
      list.push_back(u"Network status: " + std::u16string(1, char16_t(u'0' + i / 10)) +
                     std::u16string(1, char16_t(u'0' + i % 10)) + u"%");
    return list;
  }();
  return captions;
}
// A caption with every character of the changing ones, drawn before the
// timing so that their glyphs are cached; it is none of them.
constexpr char16_t kEveryCharacter[] = u"Network status: 0123456789%";

// The plain painter with a different caption every call: each is shaped
// afresh, as it is for the glow painter below.
void BM_PlainPaintTextUnkept(benchmark::State& state) {
  auto bitmap = CaptionBitmap();
  const vcl::TRect rect(0, 0, 200, 30);
  const std::vector<std::u16string>& captions = ChangingCaptions();
  SharedTextPainter()->PaintText(bitmap.get(), kEveryCharacter, rect, kFormat, false, true);
  const std::size_t before = win::text::GlyphRasterCount();
  static std::size_t next = 0;
  for (auto _ : state) {
    SharedTextPainter()->PaintText(bitmap.get(), captions[next].c_str(), rect, kFormat, false, true);
    next = (next + 1) % captions.size();
  }
  CountGlyphs(state, before);
}

// The glow painter with a different caption every call.
void BM_OuterGlowPaintTextUnkept(benchmark::State& state) {
  auto bitmap = CaptionBitmap();
  const vcl::TRect rect(0, 0, 200, 30);
  const std::vector<std::u16string>& captions = ChangingCaptions();
  auto glow = std::make_unique<TOuterGlowTextPainter>();
  glow->m_radius = 3;
  glow->m_offset = {1, 1};
  glow->m_opacity = 192;
  glow->PaintText(bitmap.get(), kEveryCharacter, rect, kFormat, false, true);
  const std::size_t before = win::text::GlyphRasterCount();
  static std::size_t next = 0;
  for (auto _ : state) {
    glow->PaintText(bitmap.get(), captions[next].c_str(), rect, kFormat, false, true);
    next = (next + 1) % captions.size();
  }
  CountGlyphs(state, before);
}

void BM_DrawText(benchmark::State& state) {
  auto bitmap = CaptionBitmap();
  const win::HDC dc = bitmap->Canvas()->Handle();
  win::RECT rect{0, 0, 200, 30};
  win::DrawTextW(dc, kCaption, -1, &rect, kFormat);
  const std::size_t before = win::text::GlyphRasterCount();
  for (auto _ : state) {
    rect = win::RECT{0, 0, 200, 30};
    win::DrawTextW(dc, kCaption, -1, &rect, kFormat);
  }
  CountGlyphs(state, before);
}

// Every call opens one of 100 sizes in turn, more than the engine keeps, so
// each caption is rasterised afresh.
void BM_DrawTextUncached(benchmark::State& state) {
  auto bitmap = CaptionBitmap();
  const win::HDC dc = bitmap->Canvas()->Handle();
  const win::HGDIOBJ old = win::GetCurrentObject(dc, win::OBJ_FONT);
  const std::size_t before = win::text::GlyphRasterCount();
  int i = 0;
  for (auto _ : state) {
    win::LOGFONTW lf;
    lf.lfHeight = 15 + i;
    std::memcpy(lf.lfFaceName, u"Arial", sizeof u"Arial");
    const win::HFONT font = win::CreateFontIndirectW(&lf);
    win::SelectObject(dc, font);
    win::RECT rect{0, 0, 200, 30};
    win::DrawTextW(dc, kCaption, -1, &rect, kFormat);
    win::SelectObject(dc, old);
    win::DeleteObject(font);
    i = (i + 1) % 100;
  }
  CountGlyphs(state, before);
}

// The reference for DrawText: the caption shaped with HarfBuzz on every call,
// its line filled with the background (BM_DrawText draws on a canvas in the
// opaque mode) and its glyphs, rasterised once beforehand, blended into the
// same bitmap in the text colour, centred as DrawText centres it. No layout,
// no clipping, no device context.
void BM_DirectShapeAndBlit(benchmark::State& state) {
  auto bitmap = CaptionBitmap();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Arial"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) {
    state.SkipWithError("no font");
    return;
  }
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face);
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FT_Set_Pixel_Sizes(face, 0, 13);
  hb_font_t* font = hb_ft_font_create_referenced(face);
  hb_buffer_t* buffer = hb_buffer_create();

  struct Image {
    int left, top, width, height;
    std::vector<std::uint8_t> coverage;
  };
  std::unordered_map<std::uint32_t, Image> cache;
  auto shape = [&] {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(kCaption), 20, 0, 20);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
  };
  shape();
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  for (unsigned i = 0; i < count; ++i) {
    FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_TARGET_LIGHT);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT);
    const FT_Bitmap& bm = face->glyph->bitmap;
    Image image{face->glyph->bitmap_left, face->glyph->bitmap_top, int(bm.width), int(bm.rows), {}};
    for (unsigned y = 0; y < bm.rows; ++y)
      image.coverage.insert(image.coverage.end(), bm.buffer + y * bm.pitch, bm.buffer + y * bm.pitch + bm.width);
    cache.emplace(info[i].codepoint, std::move(image));
  }

  std::vector<std::uint8_t*> rows;
  for (int y = 0; y < bitmap->Height(); ++y) rows.push_back(static_cast<std::uint8_t*>(bitmap->ScanLine(y)));
  // The cell of a 15-pixel font centred in 30 rows, and its baseline.
  constexpr int kLineTop = 7, kLineHeight = 15;
  const int baseline = kLineTop + 12;
  for (auto _ : state) {
    shape();
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    info = hb_buffer_get_glyph_infos(buffer, &count);
    int width = 0;
    for (unsigned i = 0; i < count; ++i) width += (pos[i].x_advance + 32) >> 6;
    int pen = (bitmap->Width() - width) / 2;
    for (int y = kLineTop; y < kLineTop + kLineHeight; ++y) {
      std::uint8_t* p = rows[std::size_t(y)] + 4 * pen;
      for (int x = 0; x < width; ++x, p += 4) p[0] = p[1] = p[2] = 0xFF;
    }
    for (unsigned i = 0; i < count; ++i) {
      const Image& image = cache.find(info[i].codepoint)->second;
      const int x0 = pen + image.left, y0 = baseline - image.top;
      for (int y = 0; y < image.height; ++y) {
        std::uint8_t* p = rows[std::size_t(y0 + y)] + 4 * x0;
        const std::uint8_t* c = image.coverage.data() + y * image.width;
        for (int x = 0; x < image.width; ++x, p += 4) {
          const int a = c[x];
          if (a == 0) continue;
          for (int k = 0; k < 3; ++k) p[k] = std::uint8_t((p[k] * (255 - a) + 127) / 255);
        }
      }
      pen += (pos[i].x_advance + 32) >> 6;
    }
    benchmark::DoNotOptimize(rows.data());
    benchmark::ClobberMemory();
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  FT_Done_FreeType(library);
}

BENCHMARK(BM_PlainPaintText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OuterGlowPaintText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPaintTextUnkept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OuterGlowPaintTextUnkept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTextUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectShapeAndBlit)->Unit(benchmark::kMicrosecond);

// The painters' ratios against the plain painter, and DrawText's against the
// direct shape and blit.
class TextReporter : public RatioReporter {
 public:
  TextReporter() : RatioReporter("BM_PlainPaintText", "Time as a multiple of the plain painter's") {}
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred) m_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }
  void Finalize() override {
    RatioReporter::Finalize();
    const double glow = Time("BM_OuterGlowPaintTextUnkept"), plain = Time("BM_PlainPaintText"),
                 plainUnkept = Time("BM_PlainPaintTextUnkept");
    if (glow > 0 && plain > 0) {
      std::printf("\nOuter glow with a new caption every call as a multiple of the plain painter: %.2fx\n",
                  glow / plain);
    }
    if (glow > 0 && plainUnkept > 0) {
      std::printf(
          "Outer glow with a new caption every call as a multiple of the plain painter with a new caption "
          "every call: %.2fx\n",
          glow / plainUnkept);
    }
    const double text = Time("BM_DrawText"), direct = Time("BM_DirectShapeAndBlit");
    if (text <= 0 || direct <= 0) return;
    std::printf("\nDrawText as a multiple of a direct HarfBuzz shape and cached-glyph blit: %.2fx\n", text / direct);
  }

 private:
  // A benchmark's time: the median of its repetitions when there are several,
  // otherwise its one run; 0 when it did not run.
  double Time(const std::string& name) const {
    auto it = m_times.find(name + "_median");
    if (it == m_times.end()) it = m_times.find(name);
    return it == m_times.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TextReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
