// Fonts, brushes and the graphic base class.
#include "platform/vcl/Graphics.h"

#include "platform/gdi/Text.h"

#include <algorithm>
#include <cstdlib>

namespace vcl {

namespace {

// The font sizes of the framework are in points at 96 pixels per inch.
constexpr int kPixelsPerInch = 96;

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
  long long n = (long long)a * b;
  long long q = (std::llabs(n) * 2 + std::llabs(c)) / (2 * std::llabs(c));
  return int(((n < 0) != (c < 0)) ? -q : q);
}

}  // namespace

// ---- TFont ---------------------------------------------------------------------

TFont::~TFont() { ReleaseFontHandle(); }

void TFont::Assign(TPersistent* source) {
  auto* font = dynamic_cast<TFont*>(source);
  if (!font) {
    TPersistent::Assign(source);
    return;
  }
  if (font == this) return;
  m_name = font->m_name;
  m_height = font->m_height;
  m_color = font->m_color;
  m_style = font->m_style;
  Changed();
}

void TFont::SetName(std::u16string_view name) {
  if (name == m_name) return;
  m_name = name;
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == m_height) return;
  m_height = height;
  Changed();
}

int TFont::Size() const { return -MulDiv(m_height, 72, kPixelsPerInch); }

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, kPixelsPerInch, 72)); }

void TFont::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  // The colour is not part of the platform font: the handle stays.
  OnChange(this);
}

void TFont::SetStyle(TFontStyles style) {
  if (style == m_style) return;
  m_style = style;
  Changed();
}

win::HFONT TFont::Handle() {
  if (m_handle) return m_handle;
  win::LOGFONTW lf;
  lf.lfHeight = m_height;
  lf.lfWeight = m_style.Contains(fsBold) ? win::FW_BOLD : win::FW_NORMAL;
  lf.lfItalic = m_style.Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = m_style.Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = m_style.Contains(fsStrikeOut) ? 1 : 0;
  std::size_t n = std::min<std::size_t>(m_name.size(), std::size(lf.lfFaceName) - 1);
  std::copy_n(m_name.begin(), n, lf.lfFaceName);
  m_handle = win::CreateFontIndirectW(&lf);
  return m_handle;
}

void TFont::ReleaseFontHandle() {
  if (m_handle) win::DeleteObject(m_handle);
  m_handle = 0;
}

void TFont::Changed() {
  // The colour is not part of the platform font.
  ReleaseFontHandle();
  OnChange(this);
}

// ---- TBrush --------------------------------------------------------------------

TBrush::~TBrush() {
  if (m_handle) win::DeleteObject(m_handle);
}

void TBrush::Assign(TPersistent* source) {
  auto* brush = dynamic_cast<TBrush*>(source);
  if (!brush) {
    TPersistent::Assign(source);
    return;
  }
  if (brush == this) return;
  m_color = brush->m_color;
  m_style = brush->m_style;
  Changed();
}

void TBrush::SetColor(TColor color) {
  if (color == m_color) return;
  m_color = color;
  // VCL brushes become solid when given a colour.
  if (m_style == bsClear) m_style = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == m_style) return;
  m_style = style;
  Changed();
}

win::HBRUSH TBrush::Handle() {
  if (m_style == bsClear) return 0;
  if (!m_handle) m_handle = win::CreateSolidBrush(m_color);
  return m_handle;
}

void TBrush::Changed() {
  if (m_handle) win::DeleteObject(m_handle);
  m_handle = 0;
  OnChange(this);
}

// ---- TGraphic -------------------------------------------------------------------

void TGraphic::Changed() { OnChange(this); }

}  // namespace vcl
