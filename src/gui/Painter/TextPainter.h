#pragma once
// Text painters: every caption the widget kit shows is drawn and measured
// through one of these.
//
// TTextPainter draws plain text, either directly or as anti-aliased text with
// per-pixel alpha composited over the target. TRadiateTextPainter draws only
// a glow: the text's shape spread outward by the glow kernel, filled with the
// font colour and composited over the target. TOuterGlowTextPainter draws that
// glow in a colour of its own, shifted by an offset, and the text on top.
//
// Narrow text is UTF-8 (drawn with DrawTextA), wide text UTF-16 (DrawTextW);
// both forms behave alike. `format` is the DT_ flag set, passed through. With
// `alpha` the painters composite premultiplied images with AlphaBlend, so a
// 32-bit target keeps a correct alpha channel; without it they draw plainly
// and blend with straight alpha. With `layer` the finished image replaces the
// rectangle of the target instead of being composited over it.
#include <memory>

#include "gui/Painter/GlowFilter.h"
#include "gui/Painter/IntensityPlane.h"
#include "gui/Painter/PlaneOps.h"
#include "platform/gdi/Text.h"
#include "platform/vcl/Graphics.h"

class TTextPainter {
 public:
  TTextPainter() = default;
  TTextPainter(const TTextPainter&) = delete;
  TTextPainter& operator=(const TTextPainter&) = delete;

  virtual void PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, win::UINT format, bool layer,
                         bool alpha);
  virtual void PaintText(vcl::TCanvas* canvas, const char16_t* text, const vcl::TRect& rect, win::UINT format,
                         bool layer, bool alpha);
  virtual void PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, win::UINT format, bool layer,
                         bool alpha);
  virtual void PaintText(vcl::TBitmap* bitmap, const char16_t* text, const vcl::TRect& rect, win::UINT format,
                         bool layer, bool alpha);
  // Moves the rectangle's right and bottom edges to fit the text (DrawText
  // with DT_CALCRECT). Callers use the rectangle, not the result.
  virtual int MeasureText(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, win::UINT format);
  virtual int MeasureText(vcl::TCanvas* canvas, const char16_t* text, vcl::TRect& rect, win::UINT format);
  // Ends the painter for whoever owns it. Does nothing here, so that
  // releasing the shared painter is harmless; the glow painters, which their
  // owners create with new, destroy themselves. An owner holds a glow painter
  // in a unique_ptr whose deleter calls Release.
  virtual void Release();
  virtual ~TTextPainter() = default;
};

// A text painter held by the kit object that created it. Painters are given
// back with Release(), their own protocol, never deleted directly.
struct ReleasePainter {
  void operator()(TTextPainter* painter) const { painter->Release(); }
};
template <class Painter>
using HeldPainter = std::unique_ptr<Painter, ReleasePainter>;

// The process-wide plain painter, created on first use and never destroyed.
TTextPainter* SharedTextPainter();

class TRadiateTextPainter : public TTextPainter {
 public:
  TRadiateTextPainter();
  ~TRadiateTextPainter() override;

  void PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  void PaintText(vcl::TCanvas* canvas, const char16_t* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  void PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  void PaintText(vcl::TBitmap* bitmap, const char16_t* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  // As TTextPainter, plus twice the radius right and down when the text
  // measures more than nothing both ways.
  int MeasureText(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, win::UINT format) override;
  int MeasureText(vcl::TCanvas* canvas, const char16_t* text, vcl::TRect& rect, win::UINT format) override;
  void Release() override;

  // The owners configure the glow through these.
  win::BYTE m_opacity = 255;  // glow strength, 255 full
  win::UINT m_radius = 0;     // reach in pixels, 0 no glow
  win::BYTE m_spread = 0;     // share of the radius at full strength, 255 all of it
  std::unique_ptr<OuterGlowFilterFactory> m_factory;

  // The glow of the text mask as an intensity plane of the rectangle's size
  // (the caller frees it).
  IntensityPlane ComputeGlowPlane(vcl::TBitmap* mask, const vcl::TRect& rect);
  // Turns the mask into the glow: one flat colour whose alpha is the glow.
  void ColorizeGlow(vcl::TBitmap* mask, const vcl::TRect& rect, bool alpha, vcl::TColor color);
};

class TOuterGlowTextPainter : public TRadiateTextPainter {
 public:
  TOuterGlowTextPainter() = default;
  ~TOuterGlowTextPainter() override = default;

  void PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  void PaintText(vcl::TCanvas* canvas, const char16_t* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  void PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  void PaintText(vcl::TBitmap* bitmap, const char16_t* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  // As TRadiateTextPainter, plus the offset when the text measures more than
  // nothing both ways.
  int MeasureText(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, win::UINT format) override;
  int MeasureText(vcl::TCanvas* canvas, const char16_t* text, vcl::TRect& rect, win::UINT format) override;
  void Release() override;

  vcl::TColor m_color = 0xBFFFFF;  // a pale yellow
  win::POINT m_offset{0, 0};       // of the glow against the text

 private:
  template <class Target, class Char>
  void Paint(Target* target, const Char* text, const vcl::TRect& rect, win::UINT format, bool layer, bool alpha);
};

// The module's building blocks, shared with the widget kit's effect painter.

// Background mode TRANSPARENT, then DrawText of the zero-terminated text in a
// copy of the rectangle, in the canvas font and colour.
void DrawPlainText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, win::UINT format);
void DrawPlainText(vcl::TCanvas* canvas, const char16_t* text, const vcl::TRect& rect, win::UINT format);
// A new pf32bit bitmap of the rectangle's size whose canvas font is the
// given canvas's font.
std::unique_ptr<vcl::TBitmap> NewTextBitmap(vcl::TCanvas* canvas, const vcl::TRect& rect);
// Turns the rectangle (top-left at 0, 0, the bitmap's size) of a pf32bit
// bitmap into the text in its font colour, premultiplied, alpha equal to the
// coverage; transparent black elsewhere.
void RenderTextImage(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, win::UINT format);
void RenderTextImage(vcl::TBitmap* bitmap, const char16_t* text, const vcl::TRect& rect, win::UINT format);
// The rule RenderTextImage follows, done the straightforward way: the
// rectangle filled with the font colour, the text drawn white on black into a
// mask, every pixel scaled by the mask's blue byte one at a time. Slow; kept
// so that tests can hold the fast passes of this module to it byte for byte.
void RenderTextImageReference(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, win::UINT format);
void RenderTextImageReference(vcl::TBitmap* bitmap, const char16_t* text, const vcl::TRect& rect, win::UINT format);
// NewTextBitmap filled black, its font colour white.
std::unique_ptr<vcl::TBitmap> NewGlowMask(vcl::TCanvas* canvas, const vcl::TRect& rect);
