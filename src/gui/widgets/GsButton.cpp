/*
 * Hosts a windowless button inside a platform window and turns window messages into its looks and
 * clicks. Mouse, key and focus input reaches the control first, which updates its own flags and
 * then passes the event to the root widget. The widget records presses and asks for a repaint, and
 * the state to show is worked out only when painting. Painting builds background, state picture
 * with caption and focus frame in an off-screen bitmap, then copies that to the canvas. The widget
 * is made on first use and must be deleted while the most derived control still exists.
 */
#include "gui/widgets/GsButton.h"

#include "gui/graphics/image.h"
#include "gui/widgets/GsImage.h"
#include "gui/widgets/GsLabel.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/vcl/Forms.h"

namespace gs {

using vcl::TBitmap;
using vcl::TMessage;
using vcl::TMouseButton;
using vcl::TShiftState;

namespace {

// Milliseconds, as TrackMouseEvent expects: the delay before a held button first repeats.
constexpr win::UINT kHoverStart = 200;
// Both the amount by which each repeat shortens the delay and the shortest delay reached.
constexpr win::UINT kHoverStep = 20;

// Saves a bitmap's viewport origin and clip region, moves the origin to the
// control's position and clips to the control's rectangle; the guard puts the
// saved state back when the scope ends.
class ControlViewport {
 public:
  ControlViewport(TBitmap* b, int left, int top, int width, int height) : m_dc(b->Canvas()->Handle()), m_guard(m_dc) {
    win::gdi::EnterChildArea(m_dc, left, top, width, height);
  }

 private:
  // Must stay declared before m_guard, which is initialised from it. The guard saves the state
  // before the constructor body changes origin and clip.
  win::HDC m_dc;
  win::DcStateGuard m_guard;
};

}  // namespace

// ---- GsCustomControl ----------------------------------------------------------------

GsCustomControl::GsCustomControl(vcl::TComponent* owner) : vcl::TCustomControl(owner) { SetParentFont(false); }

GsCustomControl::~GsCustomControl() { DeleteWidget(); }

void GsCustomControl::DeleteWidget() {
  // Out of the member before it goes, so that the widget's destruction finds
  // the control without one.
  const std::unique_ptr<GsWidget> w = std::move(m_widget);
  // Set while the local pointer still holds the widget, so a call to Widget() made during its
  // destruction gets null. A second DeleteWidget, from the base destructor, finds nothing left to
  // delete.
  m_widgetDeleted = true;
}

GsWidget* GsCustomControl::Widget() {
  // Messages that arrive while the control is being destroyed find no widget
  // rather than a new one.
  if (!m_widget && !m_widgetDeleted) {
    // CreateWidget is pure virtual here, so the first call to Widget() has to come from a
    // constructor that already has an override, or later.
    m_widget.reset(CreateWidget());
    m_widget->SetHost(this);
  }
  return m_widget.get();
}

void GsCustomControl::SetInputBkgnd(TBitmap* bitmap) {
  // Compares pointers, not pixels: new content in the same bitmap causes no repaint. The control
  // keeps only the pointer, so the bitmap must live as long as it is set here.
  if (bitmap == m_inputBkgnd) return;
  m_inputBkgnd = bitmap;
  Invalidate();
}

void GsCustomControl::PaintToBitmap(TBitmap* bitmap) {
  bitmap->SetWidth(Width());
  bitmap->SetHeight(Height());
  // Without toCanvas the result has no focus frame and the window's own canvas is not touched.
  RenderTo(bitmap, false);
}

// The right and bottom edges lie outside: with a width of 100, x = 99 is inside and x = 100 is
// not.
bool GsCustomControl::PtInControl(int x, int y) { return 0 <= x && x < Width() && 0 <= y && y < Height(); }

void GsCustomControl::FitToWidget() {
  if (GsWidget* w = Widget()) SetBounds(Left(), Top(), w->Width(), w->Height());
}

void GsCustomControl::WidgetResized(GsWidget*) { FitToWidget(); }

void GsCustomControl::SetEnabled(bool enabled) {
  vcl::TCustomControl::SetEnabled(enabled);
  if (GsWidget* w = Widget()) w->SetEnabled(enabled);
  Invalidate();
}

void GsCustomControl::DoEnter() {
  Invalidate();
  vcl::TCustomControl::DoEnter();
}

void GsCustomControl::DoExit() {
  // The key-up of a Space or Enter held while the focus moves goes elsewhere:
  // the press ends here.
  if (m_keyPressed) {
    m_keyPressed = false;
    if (GsWidget* w = Widget()) w->HandleKeyUp();
  }
  Invalidate();
  vcl::TCustomControl::DoExit();
}

void GsCustomControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == vcl::mbLeft && !m_mousePressed) m_mousePressed = true;
  if (GsWidget* w = Widget()) w->HandleMouseDown(button, shift, x, y);
  vcl::TCustomControl::MouseDown(button, shift, x, y);
}

void GsCustomControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == vcl::mbLeft && m_mousePressed) m_mousePressed = false;
  // The next hold starts again at the slow repeat rate.
  m_hoverTime = kHoverStart;
  if (GsWidget* w = Widget()) w->HandleMouseUp(button, shift, x, y);
  vcl::TCustomControl::MouseUp(button, shift, x, y);
}

void GsCustomControl::MouseMove(TShiftState shift, int x, int y) {
  if (!shift.Contains(vcl::ssLeft)) m_hoverTime = kHoverStart;
  if (PtInControl(x, y)) {
    // While the button is held, each move inside asks for tracking again, which restarts the hover
    // timer; otherwise only the entry does.
    if (!m_mouseInside || m_mousePressed) {
      // Taken before m_mouseInside changes. A pointer dragged out and back with the button still
      // held counts as inside again but does not fire OnMouseEnter.
      const bool enteredNow = !m_mouseInside && !m_mousePressed;
      TrackMouse();
      m_mouseInside = true;
      if (enteredNow && OnMouseEnter) OnMouseEnter(this);
    }
  } else if (m_mouseInside) {
    m_mouseInside = false;
  }
  if (GsWidget* w = Widget()) w->HandleMouseMove(shift, x, y);
  vcl::TCustomControl::MouseMove(shift, x, y);
}

void GsCustomControl::TrackMouse() {
  win::TRACKMOUSEEVENT tme;
  tme.cbSize = 16;
  // Hover messages drive the auto-repeat, so they are requested only for a repeating control; the
  // leave message is needed in both cases.
  tme.dwFlags = m_repeated ? (win::TME_HOVER | win::TME_LEAVE) : win::TME_LEAVE;
  tme.hwndTrack = Handle();
  tme.dwHoverTime = m_hoverTime;
  win::TrackMouseEvent(&tme);
}

void GsCustomControl::WMMouseLeave(TMessage&) {
  m_mouseInside = false;
  if (GsWidget* w = Widget()) w->HandleMouseLeave();
  if (OnMouseLeave) OnMouseLeave(this);
}

// A hover with a button held is replayed as another MouseDown at the same place, which is how a
// held button repeats. With several buttons held only one is replayed: left before right before
// middle.
void GsCustomControl::WMMouseHover(TMessage& message) {
  const win::WPARAM keys = message.WParam;
  const int x = int(win::LOWORD(std::uintptr_t(message.LParam)));
  const int y = int(win::HIWORD(std::uintptr_t(message.LParam)));
  TShiftState shift;
  if (keys & win::MK_LBUTTON) shift << vcl::ssLeft;
  if (keys & win::MK_RBUTTON) shift << vcl::ssRight;
  if (keys & win::MK_MBUTTON) shift << vcl::ssMiddle;
  if (keys & win::MK_SHIFT) shift << vcl::ssShift;
  if (keys & win::MK_CONTROL) shift << vcl::ssCtrl;
  if (keys & win::MK_LBUTTON)
    MouseDown(vcl::mbLeft, shift, x, y);
  else if (keys & win::MK_RBUTTON)
    MouseDown(vcl::mbRight, shift, x, y);
  else if (keys & win::MK_MBUTTON)
    MouseDown(vcl::mbMiddle, shift, x, y);
  // The delay runs 200, 180, 160 and so on to 40, then 20, and stays there. Testing against twice
  // the step first keeps the unsigned subtraction from going below one step.
  if (shift.Contains(vcl::ssLeft))
    m_hoverTime = m_hoverTime < 2 * kHoverStep ? kHoverStep : m_hoverTime - kHoverStep;
  else
    m_hoverTime = kHoverStart;
  // The system drops a hover request once it has delivered the message, so each repeat has to ask
  // for the next.
  TrackMouse();
}

void GsCustomControl::KeyDown(win::WORD& key, TShiftState shift) {
  // Key repeat sends many key-downs for one hold; m_keyPressed lets only the first reach the
  // widget.
  if ((key == win::VK_SPACE || key == win::VK_RETURN) && !m_keyPressed) {
    m_keyPressed = true;
    if (GsWidget* w = Widget()) w->HandleKeyDown();
  }
  vcl::TCustomControl::KeyDown(key, shift);
}

void GsCustomControl::KeyUp(win::WORD& key, TShiftState shift) {
  if ((key == win::VK_SPACE || key == win::VK_RETURN) && m_keyPressed) {
    m_keyPressed = false;
    if (GsWidget* w = Widget()) w->HandleKeyUp();
  }
  vcl::TCustomControl::KeyUp(key, shift);
}

void GsCustomControl::WndProc(TMessage& message) {
  switch (message.Msg) {
    case win::WM_ERASEBKGND:
      // Painting composes everything off-screen; an erase would only flicker.
      EraseBackground();
      message.Result = 1;
      return;
    // Once the capture has gone elsewhere the button-up may not arrive here, so the press is ended
    // now. The message still goes on to the base class.
    case win::WM_CAPTURECHANGED: m_mousePressed = false; break;
    default: break;
  }
  vcl::TCustomControl::WndProc(message);
}

void GsCustomControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case win::WM_MOUSELEAVE:
      WMMouseLeave(message);
      // The platform keeps its own pointer bookkeeping on this message too.
      vcl::TCustomControl::Dispatch(message);
      return;
    case win::WM_MOUSEHOVER: WMMouseHover(message); return;
    default: vcl::TCustomControl::Dispatch(message);
  }
}

void GsCustomControl::Paint() {
  TBitmap bitmap;
  bitmap.SetWidth(Width());
  bitmap.SetHeight(Height());
  RenderTo(&bitmap, true);
  // Runs after the finished bitmap has been copied, so what a handler draws on the canvas stays on
  // top.
  if (OnPaint) OnPaint(this);
}

// ---- WdgButton -------------------------------------------------------------------------

WdgButton::WdgButton()
    : m_appearance(std::make_unique<GsButtonAppearance>(vcl::Bind<&WdgButton::AppearanceChanged>(this))),
      m_textEffect(std::make_unique<GsButtonOuterGlowTextEffect>()) {}

WdgButton::~WdgButton() {
  m_appearance.reset();
  m_textEffect.reset();
}

void WdgButton::AppearanceChanged(GsCtrlAppearance*, int state) {
  // Only the Raised picture sets the widget's size; pictures of other sizes for the remaining
  // states leave it unchanged.
  if (state != bsRaised) return;
  TBitmap* raised = m_appearance->Raised();
  SetWidth(raised->Width());
  SetHeight(raised->Height());
}

TTextPainter* WdgButton::GetTextPainter(int state) { return m_textEffect->GetPainter(state); }

void WdgButton::SetEnabled(bool value) {
  WdgCustomControl::SetEnabled(value);
  // A press held while the state changes is forgotten, so an enabled button does not come back
  // sunken by the mouse.
  m_pressed = false;
}

// The order of the tests is the priority: disabled, then a held key, then the mouse. A pressed
// button whose pointer has been dragged off shows Raised, and shows Sunken again when the pointer
// returns.
int WdgButton::StateToPaint() const {
  if (!Enabled()) return bsDisabled;
  if (m_keyDown) return bsSunken;
  if (MouseOver()) return m_pressed ? bsSunken : bsHovered;
  return bsRaised;
}

void WdgButton::Paint(TBitmap* target, const vcl::TRect& rect) {
  // Kept because the hit test and the mouse handlers compare against the state last painted.
  m_state = StateToPaint();
  // The stored state bitmaps are never drawn on: the caption goes into a copy.
  TBitmap copy;
  // The copy is also needed without a caption, because BlendWidgetImage may premultiply the
  // picture in place.
  copy.Assign(m_appearance->StateBitmap(m_state));
  if (!Text().empty()) DrawCaption(&copy, m_state);
  BlendWidgetImage(target, vcl::TPoint(rect.Left, rect.Top), &copy);
}

// May change the pixels of `image`, so pass a bitmap that can be spoiled. The area covered comes
// from the image's size, not from the widget's.
void WdgButton::BlendWidgetImage(TBitmap* target, vcl::TPoint origin, TBitmap* image) {
  const vcl::TRect r(origin.X, origin.Y, origin.X + image->Width(), origin.Y + image->Height());
  const vcl::TPoint zero(0, 0);
  if (target->PixelFormat() == vcl::pf32bit) {
    switch (AlphaFormat()) {
      // Copies over the target instead of blending, so AlphaValue has no effect in this case.
      case gafIgnored:
        PremultiplyBitmap(image);
        CopyBitmapToCanvas(target->Canvas(), r, image, zero);
        return;
      case gafDefined:
        PremultiplyBitmap(image);
        AlphaBlendBitmapClipped(target, r, image, zero, AlphaValue());
        return;
      case gafPremultiplied: AlphaBlendBitmapClipped(target, r, image, zero, AlphaValue()); return;
    }
    return;
  }
  // For targets of other formats, only an already premultiplied image takes the alpha blend;
  // gafIgnored and gafDefined share the other path.
  if (AlphaFormat() == gafPremultiplied)
    AlphaBlendBitmapClipped(target, r, image, zero, AlphaValue());
  else
    BlendBitmapClipped(target, r, image, zero, AlphaValue());
}

// The rectangle decides first; then, unless TransparentHit is on, the picture of the last painted
// state must have enough alpha under the point.
bool WdgButton::HitTest(int x, int y) {
  const bool inRect = GsWidget::HitTest(x, y);
  if (TransparentHit() || !inRect) return inRect;
  TBitmap* b = m_appearance->StateBitmap(m_state);
  const int px = x - Left();
  const int py = y - Top();
  // A state picture may be smaller than the widget; the part it does not cover is a miss.
  if (px < 0 || px >= b->Width() || py < 0 || py >= b->Height()) return false;
  // Only 32-bit images carry an alpha byte; other formats are opaque.
  if (b->PixelFormat() != vcl::pf32bit) return true;
  const auto* row = static_cast<const win::BYTE*>(b->ScanLine(py));
  // Alpha is the last of a pixel's four bytes, so px = 5 reads byte 23. The comparison is strict:
  // a limit of 0 accepts alpha 1 and up, a limit of 255 accepts nothing.
  return row[4 * px + 3] > HitAlphaLimit();
}

void WdgButton::DoMouseMove(TShiftState, int, int) {
  // Asks for a repaint only when the picture on screen is not the one expected, so moving within a
  // settled button costs nothing.
  if (m_pressed ? m_state != bsSunken : m_state != bsHovered) Invalidate();
}

void WdgButton::DoMouseDown(TMouseButton button, TShiftState, int, int) {
  if (button == vcl::mbLeft) {
    if (!m_pressed) {
      m_pressed = true;
      Invalidate();
    }
  } else if (m_pressed) {
    // Pressing another button during a left press cancels the press.
    m_pressed = false;
    Invalidate();
  }
}

void WdgButton::DoMouseUp(TMouseButton, TShiftState, int, int) {
  if (!m_pressed) return;
  m_pressed = false;
  Invalidate();
}

void WdgButton::HandleKeyDown() {
  if (m_keyDown) return;
  m_keyDown = true;
  Invalidate();
}

void WdgButton::HandleKeyUp() {
  if (!m_keyDown) return;
  m_keyDown = false;
  Invalidate();
}

void WdgButton::DoMouseLeave() {
  if (m_state == bsRaised) return;
  // m_pressed is left as it is, so a pointer that returns with the button held finds the button
  // sunken again.
  m_state = bsRaised;
  Invalidate();
}

// ---- GsCustomButton ----------------------------------------------------------------------

GsCustomButton::GsCustomButton(vcl::TComponent* owner) : GsCustomControl(owner) {
  // Tells the platform that the control covers its whole area itself, which DrawBackground has to
  // make true.
  SetControlStyle(ControlStyle() + vcl::TControlStyle(vcl::csOpaque));
  SetAutoSize(true);
}

void GsCustomButton::SetTextMargins(GsTextMargins* margins) {
  if (margins && margins != TextMargins()) TextMargins()->Assign(margins);
}

void GsCustomButton::DrawBackground(TBitmap* g) {
  const vcl::TRect area(0, 0, Width(), Height());
  // The background is in the parent's coordinates: a button at (30, 40) takes its top left pixel
  // from (30, 40) of that picture.
  const vcl::TPoint at(Left(), Top());
  // Any other parent falls through to InputBkgnd: a background picture given
  // explicitly is the better answer than none.
  if (m_parentBackground) {
    if (auto* parent = dynamic_cast<GsCustomButton*>(Parent())) {
      TBitmap rendering;
      rendering.SetPixelFormat(vcl::pf24bit);
      // A parent button draws its own background first, so nested buttons show the whole chain
      // behind them.
      parent->PaintToBitmap(&rendering);
      CopyBitmapToCanvas(g->Canvas(), area, &rendering, at);
      return;
    }
  }
  if (InputBkgnd()) CopyBitmapToCanvas(g->Canvas(), area, InputBkgnd(), at);
}

void GsCustomButton::RenderTo(TBitmap* g, bool toCanvas) {
  DrawBackground(g);
  GsWidget* w = Widget();
  // The caption is handed over at every drawing, so the widget needs no notice when it changes.
  w->SetText(Caption());
  w->Draw(g);
  if (toCanvas && Focused()) DrawFocusFrame(g);
  if (toCanvas) Canvas()->Draw(0, 0, g);
}

void GsCustomButton::DrawFocusFrame(TBitmap* g) {
  // Alternating light and dark dots, 3 pixels inside the edge, show on any
  // picture.
  const int inset = 3;
  // A 100 by 30 bitmap gives a frame from (3, 3) to (96, 26). Anything under 8 pixels in either
  // direction gets none.
  const int l = inset, t = inset, r = g->Width() - 1 - inset, b = g->Height() - 1 - inset;
  if (r <= l || b <= t) return;
  vcl::TCanvas* c = g->Canvas();
  auto dot = [&](int x, int y, int i) { c->SetPixel(x, y, i % 2 ? vcl::TColor(0x000000) : vcl::TColor(0xFFFFFF)); };
  // One counter runs clockwise round all four sides and each corner is drawn once, so the dots
  // keep alternating across corners and where the ends meet.
  int i = 0;
  for (int x = l; x <= r; ++x) dot(x, t, i++);
  for (int y = t + 1; y <= b; ++y) dot(r, y, i++);
  for (int x = r - 1; x >= l; --x) dot(x, b, i++);
  for (int y = b - 1; y > t; --y) dot(l, y, i++);
}

void GsCustomButton::DrawOnParent(TBitmap* b, bool recurse, bool force) {
  if (!Visible() && !force) return;
  // Stays in force until the function returns, so the children below are drawn relative to this
  // control and clipped to it.
  ControlViewport viewport(b, Left(), Top(), Width(), Height());
  GsWidget* w = Widget();
  w->SetText(Caption());
  w->Draw(b);
  if (!recurse) return;
  for (int i = 0; i < ControlCount(); ++i) {
    vcl::TControl* c = Controls(i);
    if (!c->Visible()) continue;
    if (auto* control = dynamic_cast<GsCustomControl*>(c))
      control->DrawOnParent(b, recurse, false);
    else if (auto* label = dynamic_cast<GsLabel*>(c))
      label->DrawOnParent(b, recurse);
    else if (auto* image = dynamic_cast<GsImage*>(c))
      image->DrawOnParent(b, recurse);
  }
}

void GsCustomButton::SetAlphaValue(win::BYTE value) {
  ButtonWidget()->SetAlphaValue(value);
  for (int i = 0; i < ControlCount(); ++i) {
    vcl::TControl* c = Controls(i);
    // Hidden children keep their old value; one shown later needs it set again.
    if (!c->Visible()) continue;
    if (auto* button = dynamic_cast<GsCustomButton*>(c))
      button->SetAlphaValue(value);
    else if (auto* image = dynamic_cast<GsImage*>(c))
      image->SetAlphaValue(value);
  }
}

bool GsCustomButton::CanAutoSize(int& newWidth, int& newHeight) {
  // Switching AutoSize on in the constructor asks before any widget exists.
  GsWidget* w = ExistingWidget();
  if (!w || (w->Width() == Width() && w->Height() == Height())) return false;
  newWidth = w->Width();
  newHeight = w->Height();
  return true;
}

// ---- GsButton -------------------------------------------------------------------------------

GsButton::GsButton(vcl::TComponent* owner) : GsCustomButton(owner) {
  // Creates the widget now, when the virtual CreateWidget already resolves to this class, so that
  // the handlers below have something to attach to.
  GsWidget* w = Widget();
  w->OnResize = vcl::Bind<&GsCustomControl::WidgetResized>(static_cast<GsCustomControl*>(this));
  w->SetHost(this);
  Font()->OnChange = vcl::Bind<&GsButton::ControlFontChanged>(this);
}

// Has to happen here, before the base destructors run and CreateWidget no longer has an override.
GsButton::~GsButton() { DeleteWidget(); }

GsWidget* GsButton::CreateWidget() { return new WdgButton(); }

// Only the Raised text follows the control's font; the other states' fonts are set through
// TextEffect.
void GsButton::ControlFontChanged(vcl::TObject*) { TextEffect()->Raised()->SetFont(Font()); }

void GsButton::SetAppearance(GsButtonAppearance* appearance) {
  if (appearance && appearance != Appearance()) Appearance()->Assign(appearance);
}

void GsButton::SetTextEffect(GsButtonOuterGlowTextEffect* effect) {
  if (effect && effect != TextEffect()) TextEffect()->Assign(effect);
}

void GsButton::Click() {
  // Set before the base class runs the click, so a click handler can still replace the result, and
  // nothing of this button is read afterwards.
  if (vcl::TCustomForm* form = vcl::GetParentForm(this)) form->SetModalResult(m_modalResult);
  GsCustomButton::Click();
}

void GsButton::Dispatch(TMessage& message) {
  if (message.Msg == vcl::CM_DIALOGKEY) {
    const win::WORD key = win::WORD(message.WParam);
    // CanFocus keeps a hidden or disabled button from being clicked by Return or Escape. A result
    // of 1 reports the key as used; otherwise the result is left alone.
    if (((key == win::VK_RETURN && m_default) || (key == win::VK_ESCAPE && m_cancel)) && CanFocus()) {
      Click();
      message.Result = 1;
    }
    return;
  }
  GsCustomButton::Dispatch(message);
}

void GsButton::KeyDown(win::WORD& key, TShiftState shift) {
  // The base call gets `key` by reference and may clear it to swallow the key, so a press counts
  // only if the key is still the same afterwards.
  const win::WORD pressed = key;
  GsCustomButton::KeyDown(key, shift);
  if (pressed == win::VK_SPACE && key == win::VK_SPACE) m_spaceDown = true;
  // Return on a focused button is this button's, not the default one's.
  if (pressed == win::VK_RETURN && key == win::VK_RETURN) {
    key = 0;  // neither a dialog key nor anything else after the click
    Click();
  }
}

void GsButton::KeyUp(win::WORD& key, TShiftState shift) {
  // A Space pressed on another control and released here finds m_spaceDown false and clicks
  // nothing.
  const bool click = key == win::VK_SPACE && m_spaceDown;
  if (key == win::VK_SPACE) m_spaceDown = false;
  GsCustomButton::KeyUp(key, shift);
  if (!click) return;
  // Nothing of the key's handling is left for after the click, which may
  // end with this button gone.
  key = 0;
  Click();
}

void GsButton::DoExit() {
  // A Space held while the focus moves on clicks nothing.
  m_spaceDown = false;
  GsCustomButton::DoExit();
}

// Measures the Raised picture rather than the widget, so the button keeps that size in every
// state.
bool GsButton::CanAutoSize(int& newWidth, int& newHeight) {
  if (!ExistingWidget()) return false;
  TBitmap* raised = Appearance()->Raised();
  if (raised->Width() == Width() && raised->Height() == Height()) return false;
  newWidth = raised->Width();
  newHeight = raised->Height();
  return true;
}

}  // namespace gs
