/*
 * Draws a caption and sizes the label to it. Painting and measuring share DoDrawText: Paint passes
 * it the drawing flags, while AdjustBounds passes DT_CALCRECT and takes the rectangle that comes
 * back as the new size. Setters that change the extent of the text call AdjustBounds, the others
 * just ask for a repaint. With AutoSize off, or while the component is still being read,
 * AdjustBounds leaves the bounds alone.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/gdi/Objects.h"

namespace vcl {

using namespace win;

UINT AlignmentFlag(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

UINT EllipsisFlag(TEllipsisPosition position) {
  switch (position) {
    case epPathEllipsis: return DT_PATH_ELLIPSIS;
    case epEndEllipsis: return DT_END_ELLIPSIS;
    case epWordEllipsis: return DT_WORD_ELLIPSIS;
    default: return 0;
  }
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  m_style << csOpaque;
  SetParentColor(true);
  SetBounds(0, 0, 65, 17);
  SetAutoSize(true);
}

UINT TCustomLabel::DrawTextFlags() const {
  return DT_EXPANDTABS | (m_wordWrap ? UINT(DT_WORDBREAK) : 0u) | AlignmentFlag(m_alignment);
}

void TCustomLabel::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  if (!m_transparent) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
  }
  canvas->Brush()->SetStyle(bsClear);
  UINT flags = DrawTextFlags();
  if (m_layout != tlTop) {
    // Measure first, then move the text down inside the label.
    TRect measured = r;
    DoDrawText(measured, flags | DT_CALCRECT);
    // The measuring call left the text's lower edge in Bottom. In a label 40 high, text 16 high
    // gives an offset of 24 for tlBottom and 12 for tlCenter. Text taller than the label gives a
    // negative offset and starts above the top edge.
    int offset = Height() - (measured.Bottom - r.Top);
    if (m_layout == tlCenter) offset /= 2;
    r.Top += offset;
    r.Bottom += offset;
  }
  DoDrawText(r, flags);
}

void TCustomLabel::DoDrawText(TRect& rect, UINT flags) {
  std::u16string text = GetLabelText();
  // An empty label still measures one line high.
  if ((flags & DT_CALCRECT) && (text.empty() || (m_showAccelChar && text == u"&"))) text += u' ';
  if (!m_showAccelChar) flags |= DT_NOPREFIX;
  if (!AutoSize()) flags |= EllipsisFlag(m_ellipsis);
  TCanvas* canvas = Canvas();
  canvas->SetFont(Font());
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  HDC dc = canvas->Handle();
  if (!dc) return;
  // Leaves the pixels between the glyphs alone, so whatever was painted beneath the text shows
  // there.
  SetBkMode(dc, TRANSPARENT);
  RECT r = rect;
  DrawTextW(dc, text.c_str(), int(text.size()), &r, flags);
  rect = TRect(r);
}

void TCustomLabel::AdjustBounds() {
  if (!AutoSize() || ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) return;
  TRect r = ClientRect();
  // Measuring needs a DC with the font, not a window: a memory DC will do.
  {
    const OwnedDC dc(CreateCompatibleDC(0));
    auto* canvas = static_cast<TControlCanvas*>(Canvas());
    // DoDrawText draws through Canvas(), so the memory DC is lent to that canvas until EndPaint.
    canvas->BeginPaint(dc.get());
    DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (m_wordWrap ? UINT(DT_WORDBREAK) : 0u));
    canvas->EndPaint();
  }
  int x = Left();
  // Width() is still the old width here. With Left 10, width 100 and a new text width of 60, right
  // alignment moves x to 50 and keeps the right edge at 110; centring moves x to 30 and keeps the
  // centre at 60.
  if (m_alignment == taRightJustify)
    x += Width() - r.Right;
  else if (m_alignment == taCenter)
    x += (Width() - r.Right) / 2;
  SetBounds(x, Top(), r.Right, r.Bottom);
}

void TCustomLabel::SetAutoSize(bool autoSize) {
  if (autoSize == AutoSize()) return;
  // The flag is stored first, because AdjustBounds returns at once while AutoSize() is false.
  TGraphicControl::SetAutoSize(autoSize);
  AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
  if (alignment == m_alignment) return;
  m_alignment = alignment;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout) {
  if (layout == m_layout) return;
  m_layout = layout;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool wordWrap) {
  if (wordWrap == m_wordWrap) return;
  m_wordWrap = wordWrap;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool transparent) {
  if (transparent == m_transparent) return;
  m_transparent = transparent;
  if (transparent)
    m_style >> csOpaque;
  else
    m_style << csOpaque;
  // The parent must repaint what now shows through.
  InvalidateControl(true);
}

void TCustomLabel::SetShowAccelChar(bool show) {
  if (show == m_showAccelChar) return;
  m_showAccelChar = show;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition position) {
  if (position == m_ellipsis) return;
  m_ellipsis = position;
  Invalidate();
}

void TCustomLabel::TextChanged() {
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  // Catches up on the sizing that AdjustBounds skipped while the label was being read.
  AdjustBounds();
}

}  // namespace vcl
