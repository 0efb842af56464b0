#pragma once
// The kit's settings objects and windowless widgets.
//
// A skinned control is split in two: a windowed host (GsCustomControl, in
// GsButton.h) that owns one root widget and feeds it the platform's input, and
// a tree of windowless widgets (GsWidget) that route that input among
// themselves, hold the capture while a button is down and paint into the
// host's off-screen bitmap. A widget asks for a repaint by walking up to its
// root and invalidating the root's host.
//
// The settings objects describe a skinned button: an appearance (one bitmap
// per visual state, with fallbacks for missing states), a text effect (one
// glow-text effect per state, derived on demand from the first one) and the
// caption margins. They copy into one another with Assign and report changes
// through their OnChange events.
#include "gui/Painter/TextPainter.h"
#include "platform/gdi/Text.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Persistent.h"
#include "platform/vcl/StdCtrls.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace gs {

class GsCustomControl;
class GsTextRadiationEffect;

// Copies an outer-glow painter's settings (opacity, radius, spread, colour and
// offset) to another: settings objects that are views of a painter assign
// through it.
inline void CopyGlowSettings(const TOuterGlowTextPainter& from, TOuterGlowTextPainter& to) {
  to.m_opacity = from.m_opacity;
  to.m_radius = from.m_radius;
  to.m_spread = from.m_spread;
  to.m_color = from.m_color;
  to.m_offset = from.m_offset;
}

// Setters of settings do nothing when the value does not change: stores a
// changed value and says whether it changed.
template <class Field, class Value>
bool StoreIfChanged(Field& field, Value value) {
  if (field == value) return false;
  field = value;
  return true;
}

// Alpha convention of a 32-bit image.
enum GsAlphaFormat { gafIgnored = 0, gafDefined = 1, gafPremultiplied = 2 };

// Visual state index shared by appearances, text effects and button widgets.
enum GsButtonState : int { bsRaised = 0, bsSunken = 1, bsHovered = 2, bsDisabled = 3, bsFocused = 4, bsActive = 5 };
constexpr int kStateCount = 6;

// ---- Appearance -------------------------------------------------------------

class GsCtrlAppearance : public vcl::TPersistent {
 public:
  std::string ClassName() const override { return "GsCtrlAppearance"; }
  virtual vcl::TBitmap* StateBitmap(int state) = 0;
};

// Sender and the index of the state whose bitmap changed.
using TAppearanceChangeEvent = vcl::TEvent<GsCtrlAppearance*, int>;

class GsButtonAppearance : public GsCtrlAppearance {
 public:
  explicit GsButtonAppearance(TAppearanceChangeEvent onChange = {});
  ~GsButtonAppearance() override;
  std::string ClassName() const override { return "GsButtonAppearance"; }

  vcl::TBitmap* Raised() const { return m_bitmaps[bsRaised].get(); }
  vcl::TBitmap* Sunken() const { return m_bitmaps[bsSunken].get(); }
  vcl::TBitmap* Hovered() const { return m_bitmaps[bsHovered].get(); }
  vcl::TBitmap* Disabled() const { return m_bitmaps[bsDisabled].get(); }
  vcl::TBitmap* Focused() const { return m_bitmaps[bsFocused].get(); }
  vcl::TBitmap* Active() const { return m_bitmaps[bsActive].get(); }
  vcl::TBitmap* Bitmap(int state) const { return m_bitmaps.at(std::size_t(state)).get(); }

  void SetRaised(vcl::TPersistent* picture) { SetBitmap(bsRaised, picture); }
  void SetSunken(vcl::TPersistent* picture) { SetBitmap(bsSunken, picture); }
  void SetHovered(vcl::TPersistent* picture) { SetBitmap(bsHovered, picture); }
  void SetDisabled(vcl::TPersistent* picture) { SetBitmap(bsDisabled, picture); }
  void SetFocused(vcl::TPersistent* picture) { SetBitmap(bsFocused, picture); }
  void SetActive(vcl::TPersistent* picture) { SetBitmap(bsActive, picture); }
  // Copies the picture into the held bitmap of the state, then Changed(state).
  void SetBitmap(int state, vcl::TPersistent* picture);

  // The bitmap to paint for a state; never null (see the fallback rule).
  vcl::TBitmap* StateBitmap(int state) override;

  TAppearanceChangeEvent OnChange;

 protected:
  void AssignTo(vcl::TPersistent* dest) override;
  void Changed(int state);

 private:
  void BitmapChanged(vcl::TObject* sender);

  std::array<std::unique_ptr<vcl::TBitmap>, kStateCount> m_bitmaps;
};

// ---- Text effects -----------------------------------------------------------

class GsCtrlTextEffect : public vcl::TPersistent {
 public:
  std::string ClassName() const override { return "GsCtrlTextEffect"; }
  virtual TTextPainter* GetPainter(int state) = 0;

  vcl::TNotifyEvent OnChange;
};

// The painter controls draw a radiation effect's captions with: it gives the
// target the effect's font and hands the work to the effect's outer-glow
// painter, moving the drawing by the effect's offset on bitmap targets while
// keeping it inside the given rectangle.
class GsOuterGlowTextEffectPainter : public TTextPainter {
 public:
  explicit GsOuterGlowTextEffectPainter(GsTextRadiationEffect* effect) : m_effect(effect) {}

  void PaintText(vcl::TCanvas* canvas, const char* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  void PaintText(vcl::TCanvas* canvas, const char16_t* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  void PaintText(vcl::TBitmap* bitmap, const char* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  void PaintText(vcl::TBitmap* bitmap, const char16_t* text, const vcl::TRect& rect, win::UINT format, bool layer,
                 bool alpha) override;
  int MeasureText(vcl::TCanvas* canvas, const char* text, vcl::TRect& rect, win::UINT format) override;
  int MeasureText(vcl::TCanvas* canvas, const char16_t* text, vcl::TRect& rect, win::UINT format) override;

 private:
  template <class Char>
  void PaintOnBitmap(vcl::TBitmap* bitmap, const Char* text, const vcl::TRect& rect, win::UINT format, bool layer,
                     bool alpha);

  GsTextRadiationEffect* m_effect;
};

// One caption look: a font, an outer glow and an offset.
class GsTextRadiationEffect : public vcl::TPersistent {
 public:
  explicit GsTextRadiationEffect(vcl::TNotifyEvent onChange = {});
  ~GsTextRadiationEffect() override;
  std::string ClassName() const override { return "GsTextRadiationEffect"; }

  win::BYTE Opacity() const { return m_glow->m_opacity; }
  win::UINT Radius() const { return m_glow->m_radius; }
  win::BYTE Spread() const { return m_glow->m_spread; }
  vcl::TColor Color() const { return m_glow->m_color; }
  int RadiationX() const { return m_glow->m_offset.x; }
  int RadiationY() const { return m_glow->m_offset.y; }
  int OffsetX() const { return m_glow->m_offset.x; }
  int OffsetY() const { return m_glow->m_offset.y; }
  vcl::TFont* Font() const { return m_font.get(); }

  void SetOpacity(win::BYTE value);
  void SetRadius(win::UINT value);
  void SetSpread(win::BYTE value);
  void SetColor(vcl::TColor value);
  void SetRadiationX(int value);
  void SetRadiationY(int value);
  void SetOffsetX(int value) { SetRadiationX(value); }
  void SetOffsetY(int value) { SetRadiationY(value); }
  void SetFont(vcl::TFont* font);

  TOuterGlowTextPainter* GlowPainter() const { return m_glow.get(); }
  GsOuterGlowTextEffectPainter* EffectPainter() const { return m_effectPainter.get(); }

  vcl::TNotifyEvent OnChange;

 protected:
  void AssignTo(vcl::TPersistent* dest) override;
  void Changed();
  // Stores a changed value and announces it; an unchanged one does nothing.
  template <class Field, class Value>
  void Update(Field& field, Value value) {
    if (StoreIfChanged(field, value)) Changed();
  }

 private:
  std::unique_ptr<vcl::TFont> m_font;
  HeldPainter<TOuterGlowTextPainter> m_glow;
  std::unique_ptr<GsOuterGlowTextEffectPainter> m_effectPainter;
};

class GsButtonOuterGlowTextEffect : public GsCtrlTextEffect {
 public:
  GsButtonOuterGlowTextEffect();
  ~GsButtonOuterGlowTextEffect() override;
  std::string ClassName() const override { return "GsButtonOuterGlowTextEffect"; }

  GsTextRadiationEffect* Raised() { return m_effects[bsRaised].get(); }
  GsTextRadiationEffect* Sunken() { return Effect(bsSunken); }
  GsTextRadiationEffect* Hovered() { return Effect(bsHovered); }
  GsTextRadiationEffect* Disabled() { return Effect(bsDisabled); }
  GsTextRadiationEffect* Focused() { return Effect(bsFocused); }
  GsTextRadiationEffect* Active() { return Effect(bsActive); }
  // The state's effect, created on first read from the current Raised.
  GsTextRadiationEffect* Effect(int state);
  // Whether the state's effect has been created (for tests and tools).
  bool HasEffect(int state) const { return m_effects.at(std::size_t(state)) != nullptr; }

  // Every setter copies the given settings into the held effect, so that each
  // effect object has exactly one owner.
  void SetRaised(GsTextRadiationEffect* effect) { SetEffect(bsRaised, effect); }
  void SetSunken(GsTextRadiationEffect* effect) { SetEffect(bsSunken, effect); }
  void SetHovered(GsTextRadiationEffect* effect) { SetEffect(bsHovered, effect); }
  void SetDisabled(GsTextRadiationEffect* effect) { SetEffect(bsDisabled, effect); }
  void SetFocused(GsTextRadiationEffect* effect) { SetEffect(bsFocused, effect); }
  void SetActive(GsTextRadiationEffect* effect) { SetEffect(bsActive, effect); }
  void SetEffect(int state, GsTextRadiationEffect* effect);

  TTextPainter* GetPainter(int state) override;

 protected:
  void AssignTo(vcl::TPersistent* dest) override;

 private:
  void EffectChanged(vcl::TObject* sender);
  vcl::TNotifyEvent ForwardingHandler();

  std::array<std::unique_ptr<GsTextRadiationEffect>, kStateCount> m_effects;
};

// ---- Margins ----------------------------------------------------------------

class GsTextMargins : public vcl::TPersistent {
 public:
  std::string ClassName() const override { return "GsTextMargins"; }

  int Left() const { return m_left; }
  int Right() const { return m_right; }
  int Top() const { return m_top; }
  int Bottom() const { return m_bottom; }
  // Every write raises Changed, also when the value stays the same.
  void SetLeft(int value);
  void SetRight(int value);
  void SetTop(int value);
  void SetBottom(int value);

  vcl::TNotifyEvent OnChange;

 protected:
  void AssignTo(vcl::TPersistent* dest) override;
  void Changed();

 private:
  int m_left = 0;
  int m_right = 0;
  int m_top = 0;
  int m_bottom = 0;
};

// ---- Widgets ----------------------------------------------------------------

enum GsWidgetStyleFlag { wsFlag0 = 0, wsCompound = 1, wsFlag2 = 2, wsBuffered = 3, wsClickEvents = 4 };
using GsWidgetStyle = vcl::EnumSet<GsWidgetStyleFlag>;

class GsWidget;
using TWidgetNotifyEvent = vcl::TEvent<GsWidget*>;
using TWidgetMouseEvent = vcl::TEvent<GsWidget*, vcl::TMouseButton, vcl::TShiftState, int, int>;
using TWidgetMouseMoveEvent = vcl::TEvent<GsWidget*, vcl::TShiftState, int, int>;

class GsWidget {
 public:
  GsWidget() = default;
  GsWidget(const GsWidget&) = delete;
  GsWidget& operator=(const GsWidget&) = delete;
  virtual ~GsWidget();

  // ---- tree
  GsWidget* Parent() const { return m_parent; }
  virtual void SetParent(GsWidget* parent);
  void AddChild(GsWidget* child);
  void RemoveChild(GsWidget* child);
  int ChildCount() const { return m_children ? int(m_children->size()) : 0; }
  GsWidget* Child(int index) const { return m_children->at(std::size_t(index)).get(); }
  GsCustomControl* Host() const { return m_host; }
  void SetHost(GsCustomControl* host) { m_host = host; }
  // Asks the host at the root of the tree to repaint; without one nothing happens.
  void Invalidate();

  // ---- geometry
  int Left() const { return m_left; }
  int Top() const { return m_top; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int ContentWidth() const { return m_contentWidth; }
  int ContentHeight() const { return m_contentHeight; }
  virtual bool HitTest(int x, int y);
  virtual void SetLeft(int x);
  virtual void SetTop(int y);
  virtual void SetWidth(int w);
  virtual void SetHeight(int h);
  void SetBounds(int left, int top, int width, int height);
  bool CheckNewSize(int& width, int& height);
  virtual bool CanAutoSize(int& width, int& height);
  virtual bool CanResize(int& width, int& height);

  // ---- state
  GsWidgetStyle WidgetStyle() const { return m_style; }
  void SetWidgetStyle(GsWidgetStyle style) { m_style = style; }
  bool Visible() const { return m_visible; }
  bool Enabled() const { return m_enabled; }
  bool AutoSize() const { return m_autoSize; }
  bool MouseOver() const { return m_mouseOver; }
  const std::u16string& Text() const { return m_text; }
  virtual void SetEnabled(bool value);
  virtual void SetVisible(bool value);
  virtual void SetText(const std::u16string& text);
  virtual void SetAutoSize(bool value);

  bool TransparentHit() const { return m_transparentHit; }
  void SetTransparentHit(bool value) { m_transparentHit = value; }
  win::BYTE HitAlphaLimit() const { return m_hitAlphaLimit; }
  void SetHitAlphaLimit(win::BYTE value) { m_hitAlphaLimit = value; }
  win::BYTE AlphaValue() const { return m_alphaValue; }
  void SetAlphaValue(win::BYTE value);
  GsAlphaFormat AlphaFormat() const { return m_alphaFormat; }
  void SetAlphaFormat(GsAlphaFormat value) { m_alphaFormat = value; }

  // ---- capture
  GsWidget* Capture() const { return m_capture; }
  GsWidget* CaptureChild() const;
  bool HasCapture() const { return m_capture != nullptr; }
  void SetCapture(GsWidget* widget);
  GsWidget* ChildAt(int x, int y);

  // ---- routing (x, y in the receiving widget's parent coordinates)
  void HandleMouseMove(vcl::TShiftState shift, int x, int y);
  void HandleMouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  void HandleMouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  void HandleMouseEnter();
  void HandleMouseLeave();
  void HandleClick();
  // Keyboard notifications from the host; the kit's widgets do nothing with them.
  virtual void HandleKeyDown() {}
  virtual void HandleKeyUp() {}

  // ---- painting: the target's viewport origin is the parent's origin.
  void Draw(vcl::TBitmap* target);

  TWidgetNotifyEvent OnPaint;
  TWidgetNotifyEvent OnClick;
  TWidgetMouseEvent OnMouseDown;
  TWidgetMouseEvent OnMouseUp;
  TWidgetMouseMoveEvent OnMouseMove;
  TWidgetNotifyEvent OnMouseEnter;
  TWidgetNotifyEvent OnMouseLeave;
  TWidgetNotifyEvent OnResize;

 protected:
  virtual void Paint(vcl::TBitmap* target, const vcl::TRect& rect);
  virtual void DoMouseMove(vcl::TShiftState shift, int x, int y);
  virtual void DoMouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  virtual void DoMouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  virtual void DoMouseLeave();
  virtual void DoMouseEnter();
  virtual void DoClick();
  void DrawChildren(vcl::TBitmap* target);

 private:
  void DrawDirect(vcl::TBitmap* target);
  void DrawBuffered(vcl::TBitmap* target);
  // Moves the viewport origin to the widget's corner and clips to its
  // rectangle within the clip already in force.
  void ClipToOwnRectangle(win::HDC dc);
  // The children as they are now, for walks during which handlers may change
  // the tree.
  std::vector<GsWidget*> ChildrenNow() const;

  int m_contentWidth = 0;
  int m_contentHeight = 0;
  GsWidget* m_parent = nullptr;
  GsWidgetStyle m_style{wsFlag0, wsClickEvents};
  int m_left = 0;
  int m_top = 0;
  int m_width = 0;
  int m_height = 0;
  bool m_visible = true;
  bool m_enabled = true;
  bool m_autoSize = true;
  bool m_transparentHit = true;
  win::BYTE m_hitAlphaLimit = 40;
  win::BYTE m_alphaValue = 255;
  GsAlphaFormat m_alphaFormat = gafPremultiplied;
  bool m_mouseOver = false;
  GsWidget* m_capture = nullptr;
  GsCustomControl* m_host = nullptr;
  std::u16string m_text;
  // The widget owns its children; the list is made with the first one.
  std::unique_ptr<std::vector<std::unique_ptr<GsWidget>>> m_children;
};

// A widget with a caption laid out by alignment, vertical layout, word wrap
// and margins, drawn with a text painter chosen per visual state.
class WdgCustomControl : public GsWidget {
 public:
  WdgCustomControl();
  ~WdgCustomControl() override;

  bool WordWrap() const { return m_wordWrap; }
  void SetWordWrap(bool value) { m_wordWrap = value; }
  vcl::TAlignment Alignment() const { return m_alignment; }
  virtual void SetAlignment(vcl::TAlignment value) { m_alignment = value; }
  vcl::TTextLayout Layout() const { return m_layout; }
  virtual void SetLayout(vcl::TTextLayout value) { m_layout = value; }
  GsTextMargins* TextMargins() const { return m_margins.get(); }
  // Takes the given margins over; the previously held object is released.
  virtual void SetTextMargins(std::unique_ptr<GsTextMargins> margins);

  vcl::TRect TextRect() const;
  win::UINT DrawTextFlags() const;
  virtual void DrawCaption(vcl::TBitmap* bitmap, int state);
  virtual TTextPainter* GetTextPainter(int state) = 0;

 private:
  bool m_wordWrap = false;
  vcl::TAlignment m_alignment = vcl::taCenter;
  vcl::TTextLayout m_layout = vcl::tlCenter;
  std::unique_ptr<GsTextMargins> m_margins;
};

}  // namespace gs
