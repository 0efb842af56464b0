// Text painting: a 20-character caption at height 15 drawn with the outer-glow
// painter (radius 3) onto a 32-bit bitmap, beside the plain painter and a bare
// DrawText of the same caption, in one run. The glyph counter shows that a
// repeated caption rasterises nothing; the uncached case, which opens a new
// size every time, shows what the glyph cache saves. Ratios are printed after
// the table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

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

BENCHMARK(BM_PlainPaintText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OuterGlowPaintText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTextUncached)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter("BM_PlainPaintText", "Time as a multiple of the plain painter's");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
