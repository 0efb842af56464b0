// Repaint of one 120 x 32 skinned button with a caption, per state, beside a
// plain copy of its state bitmap. The paint is what the control does on every
// WM_PAINT: background from InputBkgnd, state picture copied, caption drawn in
// glow text, the result composed onto the off-screen bitmap.
#include "gui/graphics/image.h"
#include "gui/widgets/GsButton.h"
#include "platform/vcl/Forms.h"
#include "platform/winsys/Headless.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using vcl::TBitmap;

void Solid(TBitmap* b, int w, int h, int value, int alpha) {
  b->SetPixelFormat(vcl::pf32bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<win::BYTE*>(b->ScanLine(y));
    for (int x = 0; x < 4 * w; x += 4) {
      row[x] = row[x + 1] = row[x + 2] = win::BYTE(value * alpha / 255);
      row[x + 3] = win::BYTE(alpha);
    }
  }
}

struct Scene {
  Scene() {
    win::headless::Reset();
    form = new vcl::TForm(nullptr);
    form->SetBorderStyle(vcl::bsNone);
    form->SetBounds(0, 0, 400, 200);
    Solid(&background, 400, 200, 90, 255);
    button = new gs::GsButton(form);
    button->SetParent(form);
    button->SetLeft(30);
    button->SetTop(40);
    for (int s = 0; s < 4; ++s) {
      TBitmap pic;
      Solid(&pic, 120, 32, 60 + 40 * s, 200);
      button->Appearance()->SetBitmap(s, &pic);
    }
    button->Font()->SetName(u"Arial");
    button->Font()->SetHeight(15);
    button->Font()->SetColor(0xD2D2D2);
    button->TextEffect()->Sunken()->SetOffsetX(1);
    button->TextEffect()->Sunken()->SetOffsetY(1);
    button->SetInputBkgnd(&background);
    button->SetCaption(u"Minimize");
  }
  ~Scene() { form->Free(); }
  void EnterState(int state) {
    gs::WdgButton* w = button->ButtonWidget();
    button->SetEnabled(state != gs::bsDisabled);
    w->HandleMouseLeave();
    if (state == gs::bsHovered || state == gs::bsSunken) w->HandleMouseMove({}, 10, 10);
    if (state == gs::bsSunken) w->HandleMouseDown(vcl::mbLeft, {vcl::ssLeft}, 10, 10);
  }

  vcl::TForm* form;
  TBitmap background;
  gs::GsButton* button;
};

Scene& TheScene() {
  static Scene* scene = new Scene();
  return *scene;
}

// Thread CPU time in seconds: the machines these run on are shared, and CPU
// time keeps other processes' load out of the figures.
double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Per-call CPU time of copying the state bitmap, measured in a tight loop.
double CopySeconds(TBitmap* stateBitmap) {
  TBitmap copy;
  copy.SetPixelFormat(vcl::pf32bit);
  copy.SetSize(120, 32);
  constexpr int kCopies = 20000;
  const double t0 = CpuSeconds();
  for (int i = 0; i < kCopies; ++i) {
    gs::CopyBitmapToCanvas(copy.Canvas(), vcl::TRect(0, 0, 120, 32), stateBitmap, vcl::TPoint(0, 0));
    benchmark::DoNotOptimize(copy.ScanLine(0));
  }
  return (CpuSeconds() - t0) / kCopies;
}

// Paints in each state, with the cost of copying that state's bitmap taken
// in the same run, so the ratio of the two is not skewed by other load.
void BM_ButtonPaint(benchmark::State& state) {
  Scene& scene = TheScene();
  const int s = int(state.range(0));
  scene.EnterState(s);
  TBitmap target;
  scene.button->PaintToBitmap(&target);  // warms the glyph cache
  if (scene.button->ButtonWidget()->State() != s) state.SkipWithError("the button is not in the asked state");
  const double copy = CopySeconds(scene.button->Appearance()->StateBitmap(s));
  const double t0 = CpuSeconds();
  for (auto _ : state) {
    scene.button->PaintToBitmap(&target);
    benchmark::DoNotOptimize(target.ScanLine(0));
  }
  const double paint = (CpuSeconds() - t0) / double(state.iterations());
  state.counters["paint_us"] = paint * 1e6;
  state.counters["copy_us"] = copy * 1e6;
  state.counters["paint_per_copy"] = paint / copy;
  const char* names[] = {"Raised", "Sunken", "Hovered", "Disabled"};
  state.SetLabel(names[s]);
}
BENCHMARK(BM_ButtonPaint)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The floor: copying the 120 x 32 state bitmap once.
void BM_StateBitmapCopy(benchmark::State& state) {
  Scene& scene = TheScene();
  TBitmap* source = scene.button->Appearance()->Raised();
  TBitmap target;
  target.SetPixelFormat(vcl::pf32bit);
  target.SetSize(120, 32);
  for (auto _ : state) {
    gs::CopyBitmapToCanvas(target.Canvas(), vcl::TRect(0, 0, 120, 32), source, vcl::TPoint(0, 0));
    benchmark::DoNotOptimize(target.ScanLine(0));
  }
}
BENCHMARK(BM_StateBitmapCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
