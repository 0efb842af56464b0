/*
 * Routes a label's text measuring and drawing through its own outer-glow painter. The painter
 * holds the glow values; the settings object reads and writes them there, and a real change makes
 * the label recompute its bounds. Platform drawing arrives through DoDrawText, while the two
 * bitmap methods build their own flags, shift the rectangle for the vertical layout and then draw.
 * The settings object reaches the painter through the label, so it is usable only while the label
 * holds one.
 */
#include "gui/widgets/GsLabel.h"

namespace gs {

using vcl::TCanvas;
using vcl::TRect;

// ---- GsRadiation ------------------------------------------------------------------

TOuterGlowTextPainter* GsRadiation::Painter() const { return m_label->m_painter.get(); }

win::BYTE GsRadiation::Opacity() const { return Painter()->m_opacity; }
win::UINT GsRadiation::Radius() const { return Painter()->m_radius; }
win::BYTE GsRadiation::Spread() const { return Painter()->m_spread; }
vcl::TColor GsRadiation::Color() const { return Painter()->m_color; }
int GsRadiation::X() const { return Painter()->m_offset.x; }
int GsRadiation::Y() const { return Painter()->m_offset.y; }

void GsRadiation::SetOpacity(win::BYTE value) {
  // An equal value counts as no change, which spares the label a new measurement; the other
  // setters follow the same pattern.
  if (StoreIfChanged(Painter()->m_opacity, value)) Changed();
}

void GsRadiation::SetRadius(win::UINT value) {
  if (StoreIfChanged(Painter()->m_radius, value)) Changed();
}

void GsRadiation::SetSpread(win::BYTE value) {
  if (StoreIfChanged(Painter()->m_spread, value)) Changed();
}

void GsRadiation::SetColor(vcl::TColor value) {
  if (StoreIfChanged(Painter()->m_color, value)) Changed();
}

void GsRadiation::SetX(int value) {
  if (StoreIfChanged(Painter()->m_offset.x, value)) Changed();
}

void GsRadiation::SetY(int value) {
  if (StoreIfChanged(Painter()->m_offset.y, value)) Changed();
}

void GsRadiation::AssignTo(vcl::TPersistent* dest) {
  auto* other = dynamic_cast<GsRadiation*>(dest);
  if (!other) {
    vcl::TPersistent::AssignTo(dest);
    return;
  }
  // Copies the values into the other object's painter, then notifies through that object, so it is
  // the receiving label that is measured again.
  CopyGlowSettings(*Painter(), *other->Painter());
  other->Changed();
}

void GsRadiation::Changed() {
  // While a stored design is being read the label measures itself afterwards.
  if (m_label->ComponentState().Contains(vcl::csReading)) return;
  m_label->AdjustBounds();
}

// ---- GsLabel ----------------------------------------------------------------------------

GsLabel::GsLabel(vcl::TComponent* owner) : vcl::TCustomLabel(owner), m_painter(new TOuterGlowTextPainter()) {
  m_painter->m_offset = {1, 1};
  m_painter->m_radius = 3;
  m_painter->m_spread = 0;
  m_painter->m_opacity = 192;
  m_painter->m_color = 0;
  m_radiation = std::make_unique<GsRadiation>(this);
}

// Emptied here rather than left to the members' own end, so that whatever the
// label part is asked while it is taken down finds no painter and no settings
// instead of destroyed ones.
GsLabel::~GsLabel() {
  m_radiation.reset();
  m_painter.reset();
}

void GsLabel::SetRadiation(GsRadiation* radiation) {
  // Passing the label's own object back would copy it onto itself, and null carries no settings,
  // so both leave the glow as it is.
  if (radiation && radiation != m_radiation.get()) m_radiation->Assign(radiation);
}

win::UINT GsLabel::EllipsisFlag() const {
  switch (EllipsisPosition()) {
    case vcl::epPathEllipsis: return win::DT_PATH_ELLIPSIS;
    case vcl::epEndEllipsis: return win::DT_END_ELLIPSIS;
    case vcl::epWordEllipsis: return win::DT_WORD_ELLIPSIS;
    default: return 0;
  }
}

win::UINT GsLabel::LabelDrawFlags() const {
  win::UINT flags = 0;
  switch (Alignment()) {
    case vcl::taLeftJustify: flags = win::DT_LEFT; break;
    case vcl::taRightJustify: flags = win::DT_RIGHT; break;
    case vcl::taCenter: flags = win::DT_CENTER; break;
  }
  flags |= win::DT_EXPANDTABS;
  if (WordWrap()) flags |= win::DT_WORDBREAK;
  return flags | EllipsisFlag();
}

void GsLabel::DoDrawText(TRect& rect, win::UINT flags) {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  flags |= EllipsisFlag();
  // Sizing and painting both arrive through this method. DT_CALCRECT tells them apart, and a
  // measuring call must leave the canvas unpainted.
  if (flags & win::DT_CALCRECT)
    MeasureLabelText(canvas, rect, flags);
  else
    DrawLabelText(canvas, rect, flags);
}

void GsLabel::MeasureLabelText(TCanvas* canvas, TRect& rect, win::UINT flags) {
  canvas->Font()->Assign(Font());
  const std::u16string text = GetLabelText();
  m_painter->MeasureText(canvas, text.c_str(), rect, flags);
}

void GsLabel::DrawLabelText(TCanvas* canvas, TRect& rect, win::UINT flags) {
  canvas->Font()->Assign(Font());
  if (!Transparent()) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(rect);
  }
  const std::u16string text = GetLabelText();
  if (Enabled()) {
    m_painter->PaintText(canvas, text.c_str(), rect, flags, false, true);
    return;
  }
  // Disabled text is plain grey, without glow.
  canvas->Font()->SetColor(vcl::clGrayText);
  TTextPainter* plain = SharedTextPainter();
  plain->PaintText(canvas, text.c_str(), rect, flags, false, true);
  // Gives back the reference obtained from SharedTextPainter above.
  plain->Release();
}

void GsLabel::ApplyLayout(TCanvas* canvas, TRect& rect, win::UINT flags) {
  if (Layout() == vcl::tlTop) return;
  TRect measured = rect;
  MeasureLabelText(canvas, measured, flags);
  // Measuring works on a copy, so rect keeps its width. With a label height of 60, a top of 100
  // and a measured bottom of 120, the free space is 60 - 20 = 40: bottom layout moves the
  // rectangle down by 40, centre layout by 20. Text taller than the label gives a negative offset
  // and moves it up.
  int offset = Height() - (measured.Bottom - rect.Top);
  if (Layout() == vcl::tlCenter) offset /= 2;
  rect.Top += offset;
  rect.Bottom += offset;
}

void GsLabel::PaintToBitmap(vcl::TBitmap* bitmap) {
  bitmap->SetWidth(Width());
  bitmap->SetHeight(Height());
  TRect rect(0, 0, Width(), Height());
  const win::UINT flags = LabelDrawFlags();
  ApplyLayout(bitmap->Canvas(), rect, flags);
  DrawLabelText(bitmap->Canvas(), rect, flags);
}

void GsLabel::DrawOnParent(vcl::TBitmap* bitmap, bool) {
  if (Caption().empty()) return;
  TRect rect(Left(), Top(), Left() + Width(), Top() + Height());
  const win::UINT flags = LabelDrawFlags();
  ApplyLayout(bitmap->Canvas(), rect, flags);
  DrawLabelText(bitmap->Canvas(), rect, flags);
}

}  // namespace gs
