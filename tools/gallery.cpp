// Renders the kit's controls over a background picture into one PNG, so that a
// person can look at them: a skinned button in its four states, a glow label
// and an alpha image. Runs on the headless window system.
//
//   vorlane-gallery [output.png]     (default: gallery.png)
#include "gui/widgets/GsButton.h"
#include "gui/widgets/GsImage.h"
#include "gui/widgets/GsLabel.h"
#include "platform/vcl/Forms.h"
#include "platform/winsys/Headless.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using vcl::TBitmap;

constexpr int kWidth = 640;
constexpr int kHeight = 200;

// A diagonal blue-to-violet gradient with a light grid, so that transparency
// shows as the picture showing through.
void DrawBackground(TBitmap* b) {
  b->SetPixelFormat(vcl::pf32bit);
  b->SetSize(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = static_cast<win::BYTE*>(b->ScanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const bool grid = x % 20 == 0 || y % 20 == 0;
      row[4 * x + 0] = win::BYTE(grid ? 200 : 120 + x * 100 / kWidth);
      row[4 * x + 1] = win::BYTE(grid ? 200 : 40 + y * 60 / kHeight);
      row[4 * x + 2] = win::BYTE(grid ? 200 : 30 + x * 120 / kWidth);
      row[4 * x + 3] = 255;
    }
  }
}

// A rounded, premultiplied pill of a colour, with a soft edge and a sheen, as
// the skin's state pictures look.
void DrawPill(TBitmap* b, int w, int h, int r, int g, int bl, int alpha) {
  b->SetPixelFormat(vcl::pf32bit);
  b->SetSize(w, h);
  const double radius = h / 2.0;
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<win::BYTE*>(b->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      const double cx = std::clamp(x + 0.5, radius, w - radius);
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - radius);
      const double cover = std::clamp(radius - d, 0.0, 1.0);
      const double sheen = 1.0 + 0.35 * (1.0 - double(y) / h);
      const int a = int(alpha * cover);
      row[4 * x + 0] = win::BYTE(std::min(255.0, bl * sheen) * a / 255);
      row[4 * x + 1] = win::BYTE(std::min(255.0, g * sheen) * a / 255);
      row[4 * x + 2] = win::BYTE(std::min(255.0, r * sheen) * a / 255);
      row[4 * x + 3] = win::BYTE(a);
    }
  }
}

gs::GsButton* MakeButton(vcl::TForm* form, TBitmap* background, int left, int top, const char16_t* caption) {
  auto* button = new gs::GsButton(form);
  button->SetParent(form);
  button->SetLeft(left);
  button->SetTop(top);
  const int looks[4][4] = {{60, 70, 90, 200}, {30, 35, 50, 230}, {90, 110, 150, 220}, {70, 70, 70, 120}};
  for (int s = 0; s < 4; ++s) {
    TBitmap pic;
    DrawPill(&pic, 120, 32, looks[s][0], looks[s][1], looks[s][2], looks[s][3]);
    button->Appearance()->SetBitmap(s, &pic);
  }
  button->Font()->SetName(u"Arial");
  button->Font()->SetHeight(15);
  button->Font()->SetColor(0xD2D2D2);
  gs::GsButtonOuterGlowTextEffect* effect = button->TextEffect();
  effect->Hovered()->Font()->SetColor(0xFFFFFF);
  effect->Disabled()->Font()->SetColor(0x474747);
  effect->Sunken()->Font()->SetColor(0x8A8A8A);
  effect->Sunken()->SetOffsetX(1);
  effect->Sunken()->SetOffsetY(1);
  button->SetInputBkgnd(background);
  button->SetCaption(caption);
  return button;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "gallery.png";
  win::headless::Reset();
  auto* form = new vcl::TForm(nullptr);
  form->SetBorderStyle(vcl::bsNone);
  form->SetBounds(0, 0, kWidth, kHeight);

  TBitmap background;
  DrawBackground(&background);
  TBitmap canvas;
  canvas.Assign(&background);

  // One button in each state, driven the way input drives it.
  const char16_t* captions[4] = {u"Raised", u"Sunken", u"Hovered", u"Disabled"};
  for (int s = 0; s < 4; ++s) {
    gs::GsButton* b = MakeButton(form, &background, 20 + s * 150, 24, captions[s]);
    gs::WdgButton* w = b->ButtonWidget();
    if (s == gs::bsSunken || s == gs::bsHovered) w->HandleMouseMove({}, 10, 10);
    if (s == gs::bsSunken) w->HandleMouseDown(vcl::mbLeft, {vcl::ssLeft}, 10, 10);
    if (s == gs::bsDisabled) b->SetEnabled(false);
    b->DrawOnParent(&canvas, true, false);
  }

  auto* label = new gs::GsLabel(form);
  label->SetParent(form);
  label->Font()->SetName(u"Arial");
  label->Font()->SetHeight(22);
  label->Font()->SetColor(0xFFFFFF);
  label->Radiation()->SetColor(0x3050FF);
  label->Radiation()->SetRadius(4);
  label->SetTransparent(true);
  label->SetLeft(24);
  label->SetTop(90);
  label->SetCaption(u"Glow label: status ready");
  label->DrawOnParent(&canvas, false);

  auto* image = new gs::GsImage(form);
  image->SetParent(form);
  TBitmap disc;
  DrawPill(&disc, 160, 70, 240, 200, 60, 170);
  image->Picture()->Bitmap()->Assign(&disc);
  image->SetBounds(440, 100, 160, 70);
  image->DrawOnParent(&canvas, false);

  const bool ok = win::headless::WriteBitmapPng(canvas.Handle(), out);
  form->Free();
  if (!ok) {
    std::fprintf(stderr, "vorlane-gallery: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
