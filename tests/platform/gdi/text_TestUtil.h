#pragma once
// Helpers for text tests: a 32-bit memory DC with a font selected, and the
// bounding box of the pixels text changed.
#include <array>
#include <cstring>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"

namespace texttest {

inline win::HFONT MakeFont(const char16_t* face, int height, int weight = win::FW_NORMAL, bool italic = false,
                           bool underline = false) {
  win::LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  std::u16string name(face);
  name.resize(std::min<std::size_t>(name.size(), 31));
  std::memcpy(lf.lfFaceName, name.data(), name.size() * sizeof(char16_t));
  return win::CreateFontIndirectW(&lf);
}

// A memory DC on a 32-bit bitmap filled with `background` (B, G, R, A), black
// text on a transparent background mode, and a font selected.
class TextCanvas {
 public:
  TextCanvas(int width, int height, win::HFONT font, std::array<win::BYTE, 4> background = {255, 255, 255, 0x37})
      : width(width), height(height) {
    bitmap = win::CreateDIBitmap32(width, height, 32);
    dc = win::CreateCompatibleDC(0);
    oldBitmap = win::SelectObject(dc, bitmap);
    oldFont = win::SelectObject(dc, font);
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, win::RGB(0, 0, 0));
    Fill(background);
  }
  ~TextCanvas() {
    win::SelectObject(dc, oldFont);
    win::SelectObject(dc, oldBitmap);
    win::DeleteDC(dc);
    win::DeleteObject(bitmap);
  }
  TextCanvas(const TextCanvas&) = delete;
  TextCanvas& operator=(const TextCanvas&) = delete;

  void Fill(std::array<win::BYTE, 4> p) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) std::memcpy(win::BitmapRow(bitmap, y) + 4 * x, p.data(), 4);
    }
    m_background = p;
  }
  std::array<win::BYTE, 4> At(int x, int y) const {
    std::array<win::BYTE, 4> p{};
    std::memcpy(p.data(), win::BitmapRow(bitmap, y) + 4 * x, 4);
    return p;
  }
  bool Changed(int x, int y) const { return At(x, y) != m_background; }
  // Box of the changed pixels; empty (0, 0, 0, 0) when none changed.
  win::RECT Ink() const {
    win::RECT box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (!Changed(x, y)) continue;
        box.left = std::min<win::LONG>(box.left, x);
        box.top = std::min<win::LONG>(box.top, y);
        box.right = std::max<win::LONG>(box.right, x + 1);
        box.bottom = std::max<win::LONG>(box.bottom, y + 1);
      }
    }
    if (box.right == 0) return win::RECT{};
    return box;
  }
  int ChangedCount() const {
    int n = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) n += Changed(x, y) ? 1 : 0;
    }
    return n;
  }

  int width;
  int height;
  win::HBITMAP bitmap = 0;
  win::HDC dc = 0;
  win::HGDIOBJ oldBitmap = 0;
  win::HGDIOBJ oldFont = 0;

 private:
  std::array<win::BYTE, 4> m_background{};
};

}  // namespace texttest
