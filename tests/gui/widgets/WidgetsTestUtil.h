#pragma once
// Shared fixture pieces for the kit's tests: a headless screen with one
// borderless form, and helpers that make and read 32-bit bitmaps.
#include "gui/widgets/GsButton.h"
#include "platform/vcl/Forms.h"
#include "platform/winsys/Headless.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace gs::testing {

// A solid 32-bit bitmap; colour is 0x00BBGGRR, alpha as given (colours are
// stored premultiplied, as loaded images are).
inline void MakeSolid(vcl::TBitmap* b, int w, int h, win::COLORREF color, win::BYTE alpha) {
  b->SetPixelFormat(vcl::pf32bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<win::BYTE*>(b->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      row[4 * x + 0] = win::BYTE(win::GetBValue(color) * alpha / 255);
      row[4 * x + 1] = win::BYTE(win::GetGValue(color) * alpha / 255);
      row[4 * x + 2] = win::BYTE(win::GetRValue(color) * alpha / 255);
      row[4 * x + 3] = alpha;
    }
  }
}

struct Pixel {
  int b, g, r, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(b " << p.b << ", g " << p.g << ", r " << p.r << ", a " << p.a << ")";
}

inline Pixel PixelAt(vcl::TBitmap* b, int x, int y) {
  const auto* row = static_cast<const win::BYTE*>(b->ScanLine(y));
  if (b->PixelFormat() == vcl::pf32bit) return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
  return {row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
}

// A fresh headless screen with a borderless 400 x 300 form at (100, 100).
class HeadlessFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Reset();
    form = new vcl::TForm(nullptr);
    form->SetBorderStyle(vcl::bsNone);
    form->SetBounds(100, 100, 400, 300);
    form->Show();
    win::headless::Pump();
  }
  void TearDown() override {
    form->Free();
    win::headless::Pump();
  }

  // Client coordinates of the form on the screen.
  static int ScreenX(int x) { return 100 + x; }
  static int ScreenY(int y) { return 100 + y; }

  vcl::TForm* form = nullptr;
};

}  // namespace gs::testing
