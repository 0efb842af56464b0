#pragma once
// Labels: graphic controls that draw their caption.
//
// All text goes through the virtual DoDrawText(rect, flags): painting calls it
// with the label's drawing flags, automatic sizing (AdjustBounds) with
// DT_CALCRECT to measure. A subclass that draws text its own way overrides
// DoDrawText and gets both, so its measured size always fits its drawing.
#include "platform/gdi/Text.h"
#include "platform/vcl/Controls.h"

namespace vcl {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

// The DT_ flag of each setting.
win::UINT AlignmentFlag(TAlignment alignment);
win::UINT EllipsisFlag(TEllipsisPosition position);

class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* owner);
  std::string ClassName() const override { return "TCustomLabel"; }

  TAlignment Alignment() const { return m_alignment; }
  void SetAlignment(TAlignment alignment);
  TTextLayout Layout() const { return m_layout; }
  void SetLayout(TTextLayout layout);
  bool WordWrap() const { return m_wordWrap; }
  void SetWordWrap(bool wordWrap);
  bool Transparent() const { return m_transparent; }
  void SetTransparent(bool transparent);
  // With it on, "&x" underlines x and "&&" shows one ampersand.
  bool ShowAccelChar() const { return m_showAccelChar; }
  void SetShowAccelChar(bool show);
  // Where an ellipsis replaces text that does not fit; a label with AutoSize
  // on always fits its text, so it shows none.
  TEllipsisPosition EllipsisPosition() const { return m_ellipsis; }
  void SetEllipsisPosition(TEllipsisPosition position);
  void SetAutoSize(bool autoSize) override;

  // With AutoSize on: measures the text (DoDrawText with DT_CALCRECT, at the
  // current width when words wrap) and takes that size, keeping the left edge,
  // the right edge or the centre fixed as Alignment says.
  void AdjustBounds();

  // Draws (or with DT_CALCRECT measures into `rect`) the label's text.
  virtual void DoDrawText(TRect& rect, win::UINT flags);
  // The text drawn: the caption.
  virtual std::u16string GetLabelText() const { return Caption(); }

 protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
  void Loaded() override;
  // DT_EXPANDTABS, word wrap and alignment flags of the current settings.
  win::UINT DrawTextFlags() const;

 private:
  TAlignment m_alignment = taLeftJustify;
  TTextLayout m_layout = tlTop;
  bool m_wordWrap = false;
  bool m_transparent = false;
  bool m_showAccelChar = true;
  TEllipsisPosition m_ellipsis = epNone;
};

class TLabel : public TCustomLabel {
 public:
  explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
  std::string ClassName() const override { return "TLabel"; }
};

}  // namespace vcl
