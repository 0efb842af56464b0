// TCanvas: drawing with a font and a brush on a device context.
#include "platform/vcl/Graphics.h"

#include "platform/gdi/Text.h"

namespace vcl {

namespace {

// Text drawn at a point is laid out in a rectangle this large.
constexpr int kTextExtent = 0x7FFF;

}  // namespace

// The font and brush exist from construction on, so the methods below use them without null
// checks.
TCanvas::TCanvas() : m_font(std::make_unique<TFont>()), m_brush(std::make_unique<TBrush>()) {}

TCanvas::~TCanvas() = default;

// Creates the DC on first use and selects the tools again on each call, so a font or brush changed
// since the last drawing takes effect. The result can still be null when CreateHandle supplies no
// DC, which is why callers test it.
win::HDC TCanvas::Handle() {
  if (!m_dc) CreateHandle();
  SelectTools();
  return m_dc;
}

void TCanvas::SetHandle(win::HDC dc) {
  // The colour and style remembered below describe the previous DC. Resetting them makes the next
  // SelectTools set the background on the new one.
  m_dc = dc;
  m_selectedBkColor = clNone;
  m_selectedBrushStyle = -1;
}

void TCanvas::SelectTools() {
  if (!m_dc) return;
  // Font, text colour and brush are compared with what the DC holds, since a
  // caller's RestoreDC may have put older ones back.
  win::HFONT font = m_font->Handle();
  if (font && win::GetCurrentObject(m_dc, win::OBJ_FONT) != font) win::SelectObject(m_dc, font);
  if (win::GetTextColor(m_dc) != m_font->Color()) win::SetTextColor(m_dc, m_font->Color());
  win::HBRUSH brush = m_brush->Handle();
  if (brush && win::GetCurrentObject(m_dc, win::OBJ_BRUSH) != brush) win::SelectObject(m_dc, brush);
  // The background mode follows the brush only when the brush changed, so a
  // caller's SetBkMode on the handle holds until then.
  if (m_brush->Color() != m_selectedBkColor || int(m_brush->Style()) != m_selectedBrushStyle) {
    win::SetBkColor(m_dc, m_brush->Color());
    // With a clear brush, text leaves the pixels between its strokes alone; with other styles it
    // fills them with the background colour.
    win::SetBkMode(m_dc, m_brush->Style() == bsClear ? win::TRANSPARENT : win::OPAQUE);
    m_selectedBkColor = m_brush->Color();
    m_selectedBrushStyle = int(m_brush->Style());
  }
}

void TCanvas::Changed() { OnChange(this); }

void TCanvas::FillRect(const TRect& rect) {
  win::HDC dc = Handle();
  win::HBRUSH brush = m_brush->Handle();
  if (!dc || !brush) return;
  win::RECT r = rect;
  win::FillRect(dc, &r, brush);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
  win::HDC dc = Handle();
  if (!dc || !source) return;
  win::HDC from = source->Handle();
  // Differing rectangle sizes scale the picture: a source 10 wide copied to a destination 20 wide
  // is doubled.
  win::StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), from, sourceRect.Left, sourceRect.Top,
                  sourceRect.Width(), sourceRect.Height(), win::DWORD(m_copyMode));
  Changed();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  // Keeps the graphic's own size: one of 32 by 16 drawn at (10, 5) gets the rectangle (10, 5, 42,
  // 21).
  StretchDraw(TRect(x, y, x + graphic->Width(), y + graphic->Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
  // Handle() is called for its effect too: the DC exists and holds the current tools before the
  // graphic draws on this canvas.
  if (!graphic || graphic->Empty() || !Handle()) return;
  graphic->Draw(this, rect);
  Changed();
}

void TCanvas::TextOut(int x, int y, std::u16string_view text) {
  win::HDC dc = Handle();
  if (!dc) return;
  win::RECT r{x, y, x + kTextExtent, y + kTextExtent};
  // The length is passed because a string view need not end in a null character. DT_NOPREFIX draws
  // an ampersand as itself, and DT_SINGLELINE keeps line breaks from starting a new line.
  win::DrawTextW(dc, text.data(), int(text.size()), &r,
                 win::DT_NOCLIP | win::DT_SINGLELINE | win::DT_NOPREFIX | win::DT_LEFT | win::DT_TOP);
  Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, std::u16string_view text) {
  win::HDC dc = Handle();
  if (!dc) return;
  win::DcStateGuard guard(dc);
  // This narrows the clip the DC already has, so neither fill nor text leaves rect, even when x
  // and y lie outside it. DT_NOCLIP below does not lift this limit.
  win::IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
  if (win::HBRUSH brush = m_brush->Handle()) {
    win::RECT fill = rect;
    win::FillRect(dc, &fill, brush);
  }
  win::RECT r{x, y, x + kTextExtent, y + kTextExtent};
  win::DrawTextW(dc, text.data(), int(text.size()), &r,
                 win::DT_NOCLIP | win::DT_SINGLELINE | win::DT_NOPREFIX | win::DT_LEFT | win::DT_TOP);
  Changed();
}

TSize TCanvas::TextExtent(std::u16string_view text) {
  win::HDC dc = Handle();
  win::SIZE size;
  // Handle() has selected the current font, so the measurement matches what TextOut would draw.
  // Without a DC, or when measuring fails, the result is a default TSize.
  if (!dc || !win::GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size)) return TSize();
  return TSize(size.cx, size.cy);
}

TColor TCanvas::Pixel(int x, int y) {
  win::HDC dc = Handle();
  // 0xFFFFFFFF is also what GDI's GetPixel returns on failure, so callers have one value to test
  // for.
  return dc ? win::GetPixel(dc, x, y) : TColor(0xFFFFFFFF);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  win::HDC dc = Handle();
  if (!dc) return;
  win::SetPixel(dc, x, y, color);
  Changed();
}

}  // namespace vcl
