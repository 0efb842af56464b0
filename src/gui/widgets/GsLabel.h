#pragma once
// The glow label: the platform label with its text drawing replaced by an
// outer-glow painter, so painting, automatic sizing, alignment, word wrap and
// ellipsis all run through the glow. Its glow settings are published as one
// nested settings object, Radiation.
#include "gui/Painter/TextPainter.h"
#include "gui/widgets/GsWidget.h"
#include "platform/gdi/Text.h"
#include "platform/vcl/Persistent.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

namespace gs {

// The kit's paint interface: what a parent that composes its children into
// one bitmap asks of them.
class GsComponent {
 public:
  virtual ~GsComponent() = default;
  // Paints into the bitmap, which takes the component's size.
  virtual void PaintToBitmap(vcl::TBitmap* bitmap) = 0;
  // Paints at the component's own position into a bitmap in the parent's
  // client coordinates.
  virtual void DrawOnParent(vcl::TBitmap* bitmap, bool recurse) = 0;
};

class GsLabel;

// A view of a label's glow settings; it holds no values of its own.
class GsRadiation : public vcl::TPersistent {
 public:
  explicit GsRadiation(GsLabel* label) : m_label(label) {}
  std::string ClassName() const override { return "GsRadiation"; }

  win::BYTE Opacity() const;
  win::UINT Radius() const;
  win::BYTE Spread() const;
  vcl::TColor Color() const;
  int X() const;
  int Y() const;
  void SetOpacity(win::BYTE value);
  void SetRadius(win::UINT value);
  void SetSpread(win::BYTE value);
  void SetColor(vcl::TColor value);
  void SetX(int value);
  void SetY(int value);

 protected:
  void AssignTo(vcl::TPersistent* dest) override;
  void Changed();

 private:
  TOuterGlowTextPainter* Painter() const;

  GsLabel* m_label;
};

class GsLabel : public vcl::TCustomLabel, public GsComponent {
 public:
  explicit GsLabel(vcl::TComponent* owner);
  ~GsLabel() override;
  std::string ClassName() const override { return "GsLabel"; }

  GsRadiation* Radiation() const { return m_radiation.get(); }
  // Copies the given settings into the label's own object.
  void SetRadiation(GsRadiation* radiation);

  void PaintToBitmap(vcl::TBitmap* bitmap) override;
  void DrawOnParent(vcl::TBitmap* bitmap, bool recurse) override;

  // The flags every draw and measure of the composed label uses.
  win::UINT LabelDrawFlags() const;

  void DoDrawText(vcl::TRect& rect, win::UINT flags) override;

 private:
  friend class GsRadiation;

  void MeasureLabelText(vcl::TCanvas* canvas, vcl::TRect& rect, win::UINT flags);
  void DrawLabelText(vcl::TCanvas* canvas, vcl::TRect& rect, win::UINT flags);
  void ApplyLayout(vcl::TCanvas* canvas, vcl::TRect& rect, win::UINT flags);
  win::UINT EllipsisFlag() const;

  HeldPainter<TOuterGlowTextPainter> m_painter;
  std::unique_ptr<GsRadiation> m_radiation;
};

}  // namespace gs
