#pragma once
// The kit's windowed controls: the control base that hosts a root widget, the
// button widget with its visual state machine, and the skinned buttons.
//
// GsCustomControl is the bridge between the platform and a widget tree: it
// feeds the root widget the platform's mouse and keyboard input in client
// coordinates, turns the platform's pointer tracking into OnMouseEnter,
// OnMouseLeave and auto-repeat of a held button (Repeated), and paints by
// composing background and widget into an off-screen bitmap that it copies to
// its canvas in one step.
#include "gui/widgets/GsWidget.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

namespace gs {

class GsCustomControl : public vcl::TCustomControl {
 public:
  explicit GsCustomControl(vcl::TComponent* owner);
  ~GsCustomControl() override;
  std::string ClassName() const override { return "GsCustomControl"; }

  // The root widget, made by CreateWidget on first use; null once the
  // control has deleted it on its way out.
  GsWidget* Widget();

  bool Repeated() const { return m_repeated; }
  void SetRepeated(bool value) { m_repeated = value; }
  vcl::TBitmap* InputBkgnd() const { return m_inputBkgnd; }
  void SetInputBkgnd(vcl::TBitmap* bitmap);
  GsAlphaFormat AlphaFormat() const { return m_alphaFormat; }
  void SetAlphaFormat(GsAlphaFormat value) { m_alphaFormat = value; }
  win::UINT HoverTime() const { return m_hoverTime; }
  bool MouseInside() const { return m_mouseInside; }
  bool KeyPressed() const { return m_keyPressed; }
  bool MousePressed() const { return m_mousePressed; }

  // Fired after every paint.
  vcl::TNotifyEvent OnPaint;

  // Renders the control into the bitmap, which takes the control's size.
  virtual void PaintToBitmap(vcl::TBitmap* bitmap);
  // Draws the control (with recurse its visible children) at its own position
  // into a bitmap in the parent's client coordinates.
  virtual void DrawOnParent(vcl::TBitmap* bitmap, bool recurse, bool force) = 0;
  virtual bool PtInControl(int x, int y);
  virtual void FitToWidget();
  // Composes background and widget into the bitmap (of the control's size)
  // and, with toCanvas, copies it onto the control's canvas.
  virtual void RenderTo(vcl::TBitmap* bitmap, bool toCanvas) = 0;

  void SetEnabled(bool enabled) override;
  void WndProc(vcl::TMessage& message) override;
  void Dispatch(vcl::TMessage& message) override;

 protected:
  virtual void EraseBackground() {}
  virtual GsWidget* CreateWidget() = 0;

  void Paint() override;
  void MouseMove(vcl::TShiftState shift, int x, int y) override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  // The platform's own enter and leave notifications are replaced by the
  // control's tracking (MouseMove and WM_MOUSELEAVE).
  void MouseEnter() override {}
  void MouseLeave() override {}
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(win::WORD& key, vcl::TShiftState shift) override;
  void KeyUp(win::WORD& key, vcl::TShiftState shift) override;

  void TrackMouse();
  void WMMouseLeave(vcl::TMessage& message);
  void WMMouseHover(vcl::TMessage& message);
  // The subclass deletes the widget before the base destructor runs.
  void DeleteWidget();
  // The root widget if it has been made, without making it.
  GsWidget* ExistingWidget() const { return m_widget.get(); }

 private:
  void WidgetResized(GsWidget* sender);

  std::unique_ptr<GsWidget> m_widget;
  bool m_widgetDeleted = false;
  bool m_repeated = false;
  bool m_mouseInside = false;
  bool m_keyPressed = false;
  bool m_mousePressed = false;
  vcl::TBitmap* m_inputBkgnd = nullptr;
  GsAlphaFormat m_alphaFormat = gafDefined;
  win::UINT m_hoverTime = 200;

  friend class GsButton;
};

// The windowless button: its visual state machine, the state image with its
// caption, the composition onto a target and the alpha hit test.
class WdgButton : public WdgCustomControl {
 public:
  WdgButton();
  ~WdgButton() override;

  GsButtonAppearance* Appearance() const { return m_appearance.get(); }
  GsButtonOuterGlowTextEffect* TextEffect() const { return m_textEffect.get(); }
  int State() const { return m_state; }
  bool Pressed() const { return m_pressed; }

  // Space or Enter held on the focused control: the button looks pressed.
  bool KeyHeld() const { return m_keyDown; }

  bool HitTest(int x, int y) override;
  void SetEnabled(bool value) override;
  TTextPainter* GetTextPainter(int state) override;
  void HandleKeyDown() override;
  void HandleKeyUp() override;

  // Composes a state image onto the target with the widget's opacity, by the
  // target's pixel format and the widget's alpha format.
  void BlendWidgetImage(vcl::TBitmap* target, vcl::TPoint origin, vcl::TBitmap* image);

 protected:
  void Paint(vcl::TBitmap* target, const vcl::TRect& rect) override;
  void DoMouseMove(vcl::TShiftState shift, int x, int y) override;
  void DoMouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void DoMouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void DoMouseLeave() override;

 private:
  void AppearanceChanged(GsCtrlAppearance* sender, int state);
  int StateToPaint() const;

  std::unique_ptr<GsButtonAppearance> m_appearance;
  std::unique_ptr<GsButtonOuterGlowTextEffect> m_textEffect;
  int m_state = bsRaised;
  bool m_pressed = false;
  bool m_keyDown = false;
};

class GsCustomButton : public GsCustomControl {
 public:
  explicit GsCustomButton(vcl::TComponent* owner);
  std::string ClassName() const override { return "GsCustomButton"; }

  WdgButton* ButtonWidget() { return static_cast<WdgButton*>(Widget()); }

  // With toCanvas, a control that has the focus also gets a dotted frame.
  void RenderTo(vcl::TBitmap* bitmap, bool toCanvas) override;
  void DrawOnParent(vcl::TBitmap* bitmap, bool recurse, bool force) override;

  win::BYTE AlphaValue() { return ButtonWidget()->AlphaValue(); }
  void SetAlphaValue(win::BYTE value);
  bool WordWrap() { return ButtonWidget()->WordWrap(); }
  void SetWordWrap(bool value) { ButtonWidget()->SetWordWrap(value); }
  vcl::TAlignment Alignment() { return ButtonWidget()->Alignment(); }
  void SetAlignment(vcl::TAlignment value) { ButtonWidget()->SetAlignment(value); }
  vcl::TTextLayout Layout() { return ButtonWidget()->Layout(); }
  void SetLayout(vcl::TTextLayout value) { ButtonWidget()->SetLayout(value); }
  GsTextMargins* TextMargins() { return ButtonWidget()->TextMargins(); }
  // Copies the given margins into the widget's own.
  void SetTextMargins(GsTextMargins* margins);
  bool ParentBackground() const { return m_parentBackground; }
  void SetParentBackground(bool value) { m_parentBackground = value; }
  bool TransparentHit() { return ButtonWidget()->TransparentHit(); }
  void SetTransparentHit(bool value) { ButtonWidget()->SetTransparentHit(value); }
  win::BYTE HitAlphaLimit() { return ButtonWidget()->HitAlphaLimit(); }
  void SetHitAlphaLimit(win::BYTE value) { ButtonWidget()->SetHitAlphaLimit(value); }

 protected:
  bool CanAutoSize(int& newWidth, int& newHeight) override;

 private:
  void DrawBackground(vcl::TBitmap* g);
  void DrawFocusFrame(vcl::TBitmap* g);

  bool m_parentBackground = false;
};

class GsButton : public GsCustomButton {
 public:
  explicit GsButton(vcl::TComponent* owner);
  ~GsButton() override;
  std::string ClassName() const override { return "GsButton"; }

  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int value) { m_modalResult = value; }
  // Return anywhere on the form clicks the default button (unless the focus
  // is on another button, which takes the Return itself); Escape clicks the
  // cancel button. Space pressed and released on the focused button clicks
  // it, as Return on it does.
  bool Default() const { return m_default; }
  void SetDefault(bool value) { m_default = value; }
  bool Cancel() const { return m_cancel; }
  void SetCancel(bool value) { m_cancel = value; }
  GsButtonAppearance* Appearance() { return ButtonWidget()->Appearance(); }
  GsButtonOuterGlowTextEffect* TextEffect() { return ButtonWidget()->TextEffect(); }
  // Both copy the given settings into the widget's own objects.
  void SetAppearance(GsButtonAppearance* appearance);
  void SetTextEffect(GsButtonOuterGlowTextEffect* effect);

  void Click() override;
  void Dispatch(vcl::TMessage& message) override;

 protected:
  GsWidget* CreateWidget() override;
  bool CanAutoSize(int& newWidth, int& newHeight) override;
  void KeyDown(win::WORD& key, vcl::TShiftState shift) override;
  void KeyUp(win::WORD& key, vcl::TShiftState shift) override;
  void DoExit() override;

 private:
  void ControlFontChanged(vcl::TObject* sender);

  int m_modalResult = 0;
  bool m_default = false;
  bool m_cancel = false;
  bool m_spaceDown = false;  // a Space press on this button, to click on its release
};

}  // namespace gs
