// DrawTextW with any text, format flags, rectangle and font height: it never
// fails, measuring changes no pixel, and unless DT_NOCLIP is given only the
// rectangle's pixels change.
#include "FuzzInput.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"

#include <string>

// Decodes flags, a rectangle and font traits from the front of the input and takes the rest as
// text. The same text then goes through DrawTextW twice on one pre-filled bitmap, measuring first,
// because the fill can only prove that measuring painted nothing while no drawing has happened
// yet.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr int kW = 64, kH = 48;
  fuzz::Input in(data, size);
  const win::UINT format = in.Take<std::uint32_t>() & 0x0001FFFF;
  win::RECT r;
  // The remainder keeps its sign, so -250 becomes -50 and edges span -199 to 199: the rectangle
  // may be inverted or lie off the bitmap.
  r.left = in.Take<std::int16_t>() % 200;
  r.top = in.Take<std::int16_t>() % 200;
  r.right = in.Take<std::int16_t>() % 200;
  r.bottom = in.Take<std::int16_t>() % 200;
  const std::int16_t height = in.Take<std::int16_t>();
  const std::uint8_t style = in.Take<std::uint8_t>();
  // An odd last byte is dropped: 7 bytes give 3 units.
  std::u16string text(in.size() / 2, u'\0');
  std::memcpy(text.data(), in.data(), text.size() * 2);

  win::LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWeight = (style & 1) ? win::FW_BOLD : win::FW_NORMAL;
  lf.lfItalic = (style >> 1) & 1;
  lf.lfUnderline = (style >> 2) & 1;
  lf.lfStrikeOut = (style >> 3) & 1;
  const char16_t* faces[] = {u"DejaVu Sans", u"Liberation Serif", u"", u"No Such Face"};
  // Bits 4 and 5 pick the face: style 0x30 gives index 3.
  const std::u16string face = faces[(style >> 4) & 3];
  std::memcpy(lf.lfFaceName, face.data(), face.size() * sizeof(char16_t));
  const win::HFONT font = win::CreateFontIndirectW(&lf);

  const win::HBITMAP bitmap = win::CreateDIBitmap32(kW, kH, 32);
  const win::HDC dc = win::CreateCompatibleDC(0);
  const win::HGDIOBJ oldBitmap = win::SelectObject(dc, bitmap);
  const win::HGDIOBJ oldFont = win::SelectObject(dc, font);
  win::SetBkMode(dc, (style & 0x40) ? win::OPAQUE : win::TRANSPARENT);
  for (int y = 0; y < kH; ++y) std::memset(win::BitmapRow(bitmap, y), 0x5A, kW * 4);

  // DT_CALCRECT writes its result into the rectangle, so r stays untouched for the later bounds
  // test.
  win::RECT measured = r;
  win::DrawTextW(dc, text.c_str(), int(text.size()), &measured, format | win::DT_CALCRECT);
  bool unchanged = true;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW * 4; ++x) unchanged &= win::BitmapRow(bitmap, y)[x] == 0x5A;
  FUZZ_CHECK(unchanged);

  win::RECT drawn = r;
  win::DrawTextW(dc, text.c_str(), int(text.size()), &drawn, format & ~win::UINT(win::DT_CALCRECT));
  if (!(format & (win::DT_NOCLIP | win::DT_CALCRECT))) {
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // Right and bottom are exclusive; an inverted rectangle holds no pixel, so the whole
        // bitmap must then keep its fill.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) continue;
        const std::uint8_t* p = win::BitmapRow(bitmap, y) + 4 * x;
        FUZZ_CHECK(p[0] == 0x5A && p[1] == 0x5A && p[2] == 0x5A && p[3] == 0x5A);
      }
    }
  }
  // GDI objects must be deselected before they are deleted.
  win::SelectObject(dc, oldFont);
  win::SelectObject(dc, oldBitmap);
  win::DeleteDC(dc);
  win::DeleteObject(bitmap);
  win::DeleteObject(font);
  return 0;
}
