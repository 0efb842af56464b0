#pragma once
// Small helpers for drawing tests: a memory DC with its own bitmap, and raw
// pixel access.
#include "platform/gdi/Gdi.h"

#include <array>
#include <cstring>

namespace gditest {

// A memory DC drawing into a new bitmap; both are released on destruction.
class Canvas {
 public:
  Canvas(int width, int height, int bpp) {
    bitmap = win::CreateDIBitmap32(width, height, bpp);
    dc = win::CreateCompatibleDC(0);
    old = win::SelectObject(dc, bitmap);
  }
  ~Canvas() {
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(bitmap);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  win::BYTE* Pixel(int x, int y, int bpp) { return win::BitmapRow(bitmap, y) + x * (bpp / 8); }
  std::array<win::BYTE, 4> Bgra(int x, int y) {
    std::array<win::BYTE, 4> p{};
    std::memcpy(p.data(), win::BitmapRow(bitmap, y) + 4 * x, 4);
    return p;
  }
  void SetBgra(int x, int y, std::array<win::BYTE, 4> p) {
    std::memcpy(win::BitmapRow(bitmap, y) + 4 * x, p.data(), 4);
  }
  void FillBgra(std::array<win::BYTE, 4> p) {
    win::BITMAP bm;
    win::GetObject(bitmap, sizeof bm, &bm);
    for (int y = 0; y < bm.bmHeight; ++y)
      for (int x = 0; x < bm.bmWidth; ++x) SetBgra(x, y, p);
  }

  win::HBITMAP bitmap = 0;
  win::HDC dc = 0;
  win::HGDIOBJ old = 0;
};

}  // namespace gditest
