// TBitmap: a gdi bitmap with a pixel format, an alpha format and a canvas.
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cstring>

namespace vcl {

namespace {

// pfDevice and pf32bit share one layout, which is why SetPixelFormat can switch between them
// without converting.
int BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case pf8bit: return 8;
    case pf24bit: return 24;
    default: return 32;  // pf32bit and the device format
  }
}

// Either returns a usable handle, which the caller then owns, or throws. Negative sizes count as
// 0.
win::HBITMAP NewBitmap(int width, int height, TPixelFormat format) {
  win::HBITMAP bmp = win::CreateDIBitmap32(std::max(width, 0), std::max(height, 0), BitsPerPixel(format));
  if (!bmp)
    throw EOutOfResources("Out of system resources: cannot create a bitmap of " + std::to_string(width) + " x " +
                          std::to_string(height));
  return bmp;
}

// A copy of `bitmap` in another format, converted by a SRCCOPY blit.
win::HBITMAP Converted(win::HBITMAP bitmap, int width, int height, TPixelFormat format) {
  // The source bitmap still belongs to the caller, and so does the new one.
  win::HBITMAP out = NewBitmap(width, height, format);
  win::HDC from = win::CreateCompatibleDC(0), to = win::CreateCompatibleDC(0);
  win::HGDIOBJ oldFrom = win::SelectObject(from, bitmap), oldTo = win::SelectObject(to, out);
  win::BitBlt(to, 0, 0, width, height, from, 0, 0, win::SRCCOPY);
  // Both bitmaps are taken out of their DCs before these are deleted, so that they can be selected
  // or deleted elsewhere afterwards.
  win::SelectObject(from, oldFrom);
  win::SelectObject(to, oldTo);
  win::DeleteDC(from);
  win::DeleteDC(to);
  return out;
}

}  // namespace

// The canvas of a bitmap: a memory DC with the bitmap selected, made when
// first needed and let go whenever the bitmap's handle changes.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : m_bitmap(bitmap) {}
  ~TBitmapCanvas() override { FreeContext(); }
  std::string ClassName() const override { return "TBitmapCanvas"; }

  // Can be called repeatedly, as it does nothing without a handle. The canvas gives up the DC
  // first, then the old bitmap goes back in, which frees the TBitmap's own bitmap for deletion,
  // and last the DC is deleted.
  void FreeContext() {
    if (!HandleAllocated()) return;
    win::HDC dc = m_dc;
    SetHandle(0);
    win::SelectObject(dc, m_oldBitmap);
    win::DeleteDC(dc);
  }

 protected:
  // Reads the bitmap's handle at the time of the call, so a DC made after Replace draws on the new
  // bitmap. The previously selected object is kept for FreeContext to put back.
  void CreateHandle() override {
    m_dc = win::CreateCompatibleDC(0);
    m_oldBitmap = win::SelectObject(m_dc, m_bitmap->m_handle);
    SetHandle(m_dc);
  }

 private:
  // Not owned: the TBitmap owns this canvas and outlives it.
  TBitmap* m_bitmap;
  win::HDC m_dc = 0;
  win::HGDIOBJ m_oldBitmap = 0;
};

// Even an empty bitmap has a real handle, of size 0 by 0.
TBitmap::TBitmap() : m_handle(NewBitmap(0, 0, pfDevice)) {}

TBitmap::TBitmap(int width, int height) : m_handle(NewBitmap(width, height, pfDevice)) {
  m_width = std::max(width, 0);
  m_height = std::max(height, 0);
}

TBitmap::~TBitmap() {
  // The canvas goes first because its DC may have the bitmap selected, and GDI does not delete a
  // bitmap that is selected into a DC.
  m_canvas.reset();
  if (m_handle) win::DeleteObject(m_handle);
}

// Takes ownership of the new handle and deletes the old one, after the canvas has let go of it.
// Row pointers from ScanLine are invalid afterwards. It does not call Changed; that is left to the
// callers.
void TBitmap::Replace(win::HBITMAP bitmap, int width, int height, TPixelFormat format) {
  if (m_canvas) m_canvas->FreeContext();
  if (m_handle && m_handle != bitmap) win::DeleteObject(m_handle);
  m_handle = bitmap;
  m_width = width;
  m_height = height;
  m_format = format;
}

void TBitmap::Assign(TPersistent* source) {
  if (!source) {
    SetSize(0, 0);
    return;
  }
  auto* other = dynamic_cast<TBitmap*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  win::BITMAP bm;
  win::GetObject(other->m_handle, sizeof bm, &bm);
  // The copy is made before anything here is touched, so if NewBitmap throws, this bitmap keeps
  // its contents.
  win::HBITMAP copy = NewBitmap(other->m_width, other->m_height, other->m_format);
  // Copies all rows as one block, which relies on both bitmaps having the same size, format and
  // row width.
  if (bm.bmBits) std::memcpy(win::BitmapRow(copy, 0), bm.bmBits, std::size_t(bm.bmWidthBytes) * bm.bmHeight);
  Replace(copy, other->m_width, other->m_height, other->m_format);
  m_alphaFormat = other->m_alphaFormat;
  m_transparentMode = other->m_transparentMode;
  m_transparentColor = other->m_transparentColor;
  Changed();
}

// Keeps the overlapping top-left part. Going from 10 x 10 to 4 x 20 at 24 bits copies 12 bytes
// from each of 10 rows. The old bitmap is replaced only after the copy, so a failed allocation
// leaves it intact.
void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == m_width && height == m_height) return;
  win::HBITMAP bigger = NewBitmap(width, height, m_format);
  std::size_t rowBytes = std::size_t(std::min(width, m_width)) * std::size_t(BitsPerPixel(m_format) / 8);
  for (int y = 0; y < std::min(height, m_height) && rowBytes > 0; ++y)
    std::memcpy(win::BitmapRow(bigger, y), win::BitmapRow(m_handle, y), rowBytes);
  Replace(bigger, width, height, m_format);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == m_format) return;
  // The same pixel size means the same bytes, so only the label changes and the handle stays.
  if (BitsPerPixel(format) == BitsPerPixel(m_format)) {
    m_format = format;
  } else {
    Replace(Converted(m_handle, m_width, m_height, format), m_width, m_height, format);
  }
  // Alpha has a meaning in pf32bit only, so any other format resets it.
  if (format != pf32bit) m_alphaFormat = afIgnored;
  Changed();
}

// The pointer holds until the bitmap is replaced, for example by SetSize. Writing through it does
// not raise Changed.
void* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= m_height) throw EInvalidGraphicOperation("Scan line index out of range");
  return win::BitmapRow(m_handle, row);
}

// The canvas object is made once and stays; when the bitmap is replaced, only its DC is dropped.
// Its change events are passed on as the bitmap's own.
TCanvas* TBitmap::Canvas() {
  if (!m_canvas) {
    m_canvas = std::make_unique<TBitmapCanvas>(this);
    m_canvas->OnChange = Bind<&TBitmap::CanvasChanged>(this);
  }
  return m_canvas.get();
}

void TBitmap::CanvasChanged(TObject*) { Changed(); }

void TBitmap::SetHandle(win::HBITMAP bitmap) {
  if (bitmap == m_handle) return;
  win::BITMAP bm;
  // Zero, or a handle that is not a bitmap, leaves an empty bitmap in the current format. A valid
  // handle is owned from here on, and its depth sets the format.
  if (!bitmap || win::GetObjectType(bitmap) != win::OBJ_BITMAP || !win::GetObject(bitmap, sizeof bm, &bm)) {
    Replace(NewBitmap(0, 0, m_format), 0, 0, m_format);
  } else {
    TPixelFormat format = bm.bmBitsPixel == 8 ? pf8bit : bm.bmBitsPixel == 24 ? pf24bit : pf32bit;
    Replace(bitmap, bm.bmWidth, bm.bmHeight, format);
    if (format != pf32bit) m_alphaFormat = afIgnored;
  }
  Changed();
}

win::HBITMAP TBitmap::ReleaseHandle() {
  win::HBITMAP handle = m_handle;
  // The DC must let go first, so that the caller receives a bitmap not selected anywhere by this
  // canvas.
  if (m_canvas) m_canvas->FreeContext();
  // Cleared so that Replace does not delete the bitmap now owned by the caller.
  m_handle = 0;
  Replace(NewBitmap(0, 0, m_format), 0, 0, m_format);
  return handle;
}

TColor TBitmap::TransparentColor() {
  if (m_transparentMode == tmFixed) return m_transparentColor;
  if (Empty()) return clDefault;
  // In automatic mode the bottom-left pixel decides. Pixels are stored blue, green, red, so red is
  // at index 2; an 8-bit pixel is a grey level and fills all three.
  const auto* row = static_cast<const win::BYTE*>(ScanLine(m_height - 1));
  switch (BitsPerPixel(m_format)) {
    case 8: return win::RGB(row[0], row[0], row[0]);
    default: return win::RGB(row[2], row[1], row[0]);
  }
}

void TBitmap::SetTransparentColor(TColor color) {
  m_transparentColor = color;
  // Setting clDefault returns to automatic mode; any other colour is fixed.
  m_transparentMode = color == clDefault ? tmAuto : tmFixed;
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  if (Empty() || !canvas) return;
  if (m_format == pf32bit && m_alphaFormat == afDefined) {
    // The platform blend wants premultiplied colours: blend a premultiplied copy.
    TBitmap premultiplied;
    // Works on a copy so that this bitmap keeps its plain colours. A colour byte of 200 with alpha
    // 128 becomes 200 * 128 / 255 = 100.
    premultiplied.Assign(this);
    for (int y = 0; y < m_height; ++y) {
      auto* p = static_cast<win::BYTE*>(premultiplied.ScanLine(y));
      for (int x = 0; x < m_width; ++x, p += 4)
        for (int c = 0; c < 3; ++c) p[c] = win::BYTE(p[c] * p[3] / 255);
    }
    // With this mark the nested Draw takes the AlphaBlend branch below and does not come back
    // here.
    premultiplied.m_alphaFormat = afPremultiplied;
    premultiplied.Draw(canvas, rect);
    return;
  }
  win::HDC dst = canvas->Handle();
  win::HDC src = Canvas()->Handle();
  if (m_format == pf32bit && m_alphaFormat == afPremultiplied) {
    // A constant alpha of 255 leaves the pixels' own alpha as the only transparency.
    win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
    win::AlphaBlend(dst, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, m_width, m_height, blend);
    return;
  }
  // COLORONCOLOR drops surplus rows and columns when shrinking and does not combine their colours.
  win::SetStretchBltMode(dst, win::COLORONCOLOR);
  win::StretchBlt(dst, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, m_width, m_height,
                  win::DWORD(canvas->CopyMode()));
}

}  // namespace vcl
