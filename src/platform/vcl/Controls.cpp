/*
 * Implements what controls share whether or not they own a window: bounds, appearance, z-order,
 * mouse capture and clicks. A message enters through Perform or WindowProc, passes WndProc, which
 * keeps the capture up to date, and reaches its handler in Dispatch, which ends in a virtual
 * method that fires the event. Property setters store the value first, then call a virtual change
 * hook and often Perform a CM_ message. The capture control and the last left press are shared by
 * all controls, so a control clears them when it is destroyed.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <cstdlib>

namespace vcl {

using namespace win;

namespace {

// The window system knows only which window has the capture. This pointer tells which control it
// is for, which may be a graphic child of that window.
TControl* g_captureControl = nullptr;
// Set while the framework itself gives the capture up after a release, so the
// capture-lost path does not mistake it for the capture being taken away.
bool g_releasingCapture = false;

// Lets WndProc leave the button being released out of the buttons still held.
WPARAM ButtonFlag(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return MK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return MK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return MK_MBUTTON;
    default: return 0;
  }
}

bool IsButtonDown(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
}
bool IsButtonUp(UINT msg) { return msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP; }

// The window system reports single presses only; a second left press on the
// same control soon after the first and close to it is a double click.
constexpr DWORD kDoubleClickTime = 500;
constexpr int kDoubleClickDistance = 2;
struct LastPress {
  TControl* control = nullptr;
  DWORD time = 0;
  TPoint screen;
} g_lastPress;

// Records the press as well as judging it, so it must be called once per press. Positions are in
// screen coordinates, so a control that moves between presses does not distort the distance.
// Limits are inclusive: with a first press at x 100, one at 102 can pair and one at 103 cannot.
bool IsSecondPress(TControl* control, TPoint screen) {
  DWORD now = GetTickCount();
  // The unsigned subtraction survives the wrap of the tick counter: a press at 0xFFFFFFF0 and one
  // at 0x10 are 32 ms apart.
  bool second = g_lastPress.control == control && now - g_lastPress.time <= kDoubleClickTime &&
                std::abs(screen.X - g_lastPress.screen.X) <= kDoubleClickDistance &&
                std::abs(screen.Y - g_lastPress.screen.Y) <= kDoubleClickDistance;
  // A double click ends the sequence: a third press starts a new one.
  g_lastPress = second ? LastPress{} : LastPress{control, now, screen};
  return second;
}

}  // namespace

// Mouse messages carry no flag for Alt, so ssAlt is never set here; HandleMouseButton adds it from
// the keyboard.
TShiftState ShiftStateFromKeys(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s << ssShift;
  if (keys & MK_CONTROL) s << ssCtrl;
  if (keys & MK_LBUTTON) s << ssLeft;
  if (keys & MK_RBUTTON) s << ssRight;
  if (keys & MK_MBUTTON) s << ssMiddle;
  return s;
}

TShiftState KeyboardShiftState() {
  TShiftState s;
  // GetKeyState sets the top bit while a key is down, which makes the result negative.
  if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s << ssAlt;
  return s;
}

TControl* GetCaptureControl() { return g_captureControl; }

namespace detail {
bool ReleasingCapture() { return g_releasingCapture; }
void ForgetCaptureControl() { g_captureControl = nullptr; }
}  // namespace detail

void SetCaptureControl(TControl* control) {
  if (!control) {
    if (!g_captureControl) return;
    // Cleared before ReleaseCapture, because that call makes the window system report the lost
    // capture, and by then no control should count as holding it.
    g_captureControl = nullptr;
    g_releasingCapture = true;
    ReleaseCapture();
    g_releasingCapture = false;
    return;
  }
  // A graphic control borrows its parent's window for the capture; without a parent the request is
  // ignored.
  TWinControl* window = control->IsWindowed() ? static_cast<TWinControl*>(control) : control->Parent();
  if (!window) return;
  HWND h = window->Handle();
  // The capture can pass between controls of one window without a system call. The pointer is set
  // last, after any message SetCapture sends to the window losing the capture.
  if (GetCapture() != h) SetCapture(h);
  g_captureControl = control;
}

// ---------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {
  m_style = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  m_font = std::make_unique<TFont>();
  // Changes made directly on the object returned by Font() also arrive at OnFontChange this way.
  m_font->OnChange = Bind<&TControl::OnFontChange>(this);
  WindowProc = Bind<&TControl::WndProc>(this);
}

TControl::~TControl() {
  // The shared pointers are cleared before the object goes, so no later mouse message or press is
  // matched against a destroyed control.
  if (g_captureControl == this) SetCaptureControl(nullptr);
  if (g_lastPress.control == this) g_lastPress = LastPress{};
  if (m_parent) m_parent->RemoveControl(this);
}

// ---- geometry ---------------------------------------------------------------

TPoint TControl::ClientOrigin() const {
  if (!m_parent) return TPoint(m_left, m_top);
  TPoint p = m_parent->ClientOrigin();
  // Adds up the offsets along the parent chain: a parent origin of (100, 50) and a control at (10,
  // 20) give (110, 70).
  return TPoint(p.X + m_left, p.Y + m_top);
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return TPoint(p.X + o.X, p.Y + o.Y);
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return TPoint(p.X - o.X, p.Y - o.Y);
}

bool TControl::SizeAlreadyAutoSized(int width, int height) { return width == m_width && height == m_height; }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (m_autoSize && !m_autoSizing) {
    int w = width, h = height;
    // Keeps a SetBounds made from within CanAutoSize from asking for the automatic size again.
    m_autoSizing = true;
    if (CanAutoSize(w, h)) {
      width = w;
      height = h;
    }
    m_autoSizing = false;
  }
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == m_left && top == m_top && width == m_width && height == m_height) return;
  // Invalidates the old area before the move; the call after StoreBounds covers the new one.
  // Without the first, the control's picture would stay behind.
  if (m_visible) InvalidateControl(!m_style.Contains(csOpaque));
  StoreBounds(left, top, width, height);
  if (m_visible) InvalidateControl(!m_style.Contains(csOpaque));
}

void TControl::StoreBounds(int left, int top, int width, int height) {
  bool sized = width != m_width || height != m_height;
  bool changed = sized || left != m_left || top != m_top;
  // All four values are stored before any layout or event runs, so code called from here that
  // reads the bounds sees the new ones.
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
  if (!changed) return;
  // A layout that hands back the same bounds ends at the early return in SetBounds, which stops
  // the recursion.
  if (m_align != alNone) RequestAlign();
  if (sized) {
    // The children's layout is requested before Resize fires OnResize.
    if (IsWindowed()) static_cast<TWinControl*>(this)->Realign();
    Resize();
  }
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::SetAlign(TAlign align) {
  if (align == m_align) return;
  m_align = align;
  RequestAlign();
}

void TControl::RequestAlign() {
  if (m_parent) m_parent->Realign();
}

void TControl::SetAutoSize(bool autoSize) {
  if (autoSize == m_autoSize) return;
  m_autoSize = autoSize;
  if (autoSize) AdjustSize();
}

void TControl::AdjustSize() {
  if (!m_autoSize || ComponentState().Contains(csLoading)) return;
  // Passes the present bounds, so a change can come only from CanAutoSize or the clamp in
  // SetBounds.
  SetBounds(m_left, m_top, m_width, m_height);
}

bool TControl::CanAutoSize(int&, int&) { return true; }

// ---- tree and state ---------------------------------------------------------

void TControl::SetParent(TWinControl* parent) {
  if (parent == m_parent) return;
  if (static_cast<TControl*>(parent) == this) return;
  if (m_parent) m_parent->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

void TControl::SetVisible(bool visible) {
  if (visible == m_visible) return;
  // Must happen while the control is still visible: once the flag is off, VisibleChanged and
  // Invalidate do nothing, and the parent would keep the old picture.
  if (m_visible) InvalidateControl(true);
  m_visible = visible;
  VisibleChanged();
  Perform(CM_VISIBLECHANGED, visible, 0);
  RequestAlign();
}

void TControl::VisibleChanged() {
  if (m_visible) Invalidate();
}

bool TControl::Showing() const {
  if (!m_visible) return false;
  if (m_parent) return m_parent->Showing();
  // The chain must end in a windowed control; a graphic control without a parent never shows.
  return IsWindowed();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  EnabledChanged();
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::EnabledChanged() { Invalidate(); }

void TControl::SetControlStateFlag(TControlStateFlag flag, bool on) {
  if (on)
    m_controlState << flag;
  else
    m_controlState >> flag;
}

// ---- appearance -----------------------------------------------------------------

void TControl::SetColor(TColor color) {
  if (color != m_color) {
    m_color = color;
    ColorChanged();
  }
  // Cleared even when the colour is unchanged: setting a colour explicitly, even the parent's own,
  // ends following the parent.
  m_parentColor = false;
}

void TControl::SetParentColor(bool v) {
  if (v == m_parentColor) return;
  m_parentColor = v;
  if (v) ApplyParentColor();
}

void TControl::ApplyParentColor() {
  if (!m_parent || !m_parentColor) return;
  if (m_parent->Color() != m_color) {
    // Written directly, since SetColor would switch ParentColor off.
    m_color = m_parent->Color();
    ColorChanged();
  }
}

void TControl::ColorChanged() {
  Invalidate();
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetFont(TFont* font) {
  // The control keeps its own font object and only copies into it. Passing that same object does
  // nothing and so leaves ParentFont on.
  if (font && font != m_font.get()) m_font->Assign(font);
}

void TControl::SetParentFont(bool v) {
  if (v == m_parentFont) return;
  m_parentFont = v;
  if (v) ApplyParentFont();
}

void TControl::ApplyParentFont() {
  if (!m_parent || !m_parentFont) return;
  // Assign may fire OnChange. Without this flag OnFontChange would take the parent's font for a
  // change made by the user and switch ParentFont off.
  m_updatingFont = true;
  m_font->Assign(m_parent->Font());
  m_updatingFont = false;
  FontChanged();
}

void TControl::OnFontChange(TObject*) {
  if (m_updatingFont) return;
  m_parentFont = false;
  FontChanged();
}

void TControl::FontChanged() {
  Invalidate();
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetCaption(std::u16string_view text) {
  if (text == m_caption) return;
  m_caption = std::u16string(text);
  TextChanged();
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::TextChanged() { Invalidate(); }

bool TControl::ShowHint() const {
  // The question climbs while each parent follows its own; the first control that does not, or has
  // no parent, answers with its own flag.
  if (m_parentShowHint && m_parent) return m_parent->ShowHint();
  return m_showHint;
}

void TControl::SetShowHint(bool v) {
  m_showHint = v;
  m_parentShowHint = false;
}

void TControl::SetParentShowHint(bool v) {
  if (v && !m_parentShowHint) m_showHint = ShowHint();
  m_parentShowHint = v;
}

// ---- painting ---------------------------------------------------------------

void TControl::Invalidate() {
  if (m_visible) InvalidateControl(!m_style.Contains(csOpaque));
}

void TControl::InvalidateControl(bool erase) {
  // A windowless control is painted on its parent's window, so there is nothing to invalidate
  // until that window exists or while the area is empty.
  if (!m_parent || !m_parent->HandleAllocated() || m_width <= 0 || m_height <= 0) return;
  RECT r = BoundsRect();
  InvalidateRect(m_parent->m_handle, &r, erase);
}

void TControl::Update() {
  if (m_parent) m_parent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::BringToFront() {
  if (!m_parent) return;
  auto& list = m_parent->m_controls;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  // The last entry is the front: bringing A forward in [A, B, C] gives [B, C, A].
  list.erase(it);
  list.push_back(this);
  // A windowed control must also move among the sibling windows, or the screen order would differ
  // from the list.
  if (IsWindowed() && static_cast<TWinControl*>(this)->HandleAllocated())
    SetWindowPos(static_cast<TWinControl*>(this)->m_handle, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
}

void TControl::SendToBack() {
  if (!m_parent) return;
  auto& list = m_parent->m_controls;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // The first entry is the back: sending C back in [A, B, C] gives [C, A, B].
  list.insert(list.begin(), this);
  if (IsWindowed() && static_cast<TWinControl*>(this)->HandleAllocated())
    SetWindowPos(static_cast<TWinControl*>(this)->m_handle, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
}

// ---- messages ---------------------------------------------------------------

LRESULT TControl::Perform(UINT msg, WPARAM wp, LPARAM lp) {
  // Delivered at once, without the message queue. The result starts at 0, which is what the caller
  // gets when no handler sets it.
  TMessage m{msg, wp, lp, 0};
  if (WindowProc)
    WindowProc(m);
  else
    WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  // Capture bookkeeping happens here, before any handler runs, so overriding a
  // mouse handler never breaks the click rule.
  if (IsButtonDown(m.Msg)) {
    if (m_style.Contains(csCaptureMouse)) SetCaptureControl(this);
  } else if (IsButtonUp(m.Msg)) {
    // If the left button is released while the right is still down, MK_RBUTTON remains and the
    // capture stays until the last button is up.
    WPARAM othersHeld = m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON) & ~ButtonFlag(m.Msg);
    if (g_captureControl == this && !othersHeld) {
      // Giving the capture up ourselves must not forget the pending click.
      bool clicked = m_controlState.Contains(csClicked);
      // The capture is gone before Dispatch runs the release handlers, so one of them can take it
      // anew without losing it here.
      SetCaptureControl(nullptr);
      SetControlStateFlag(csClicked, clicked);
    }
  }
  Dispatch(m);
}

void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN: HandleMouseButton(m, mbLeft, true, false); return;
    case WM_LBUTTONDBLCLK: HandleMouseButton(m, mbLeft, true, true); return;
    case WM_RBUTTONDOWN: HandleMouseButton(m, mbRight, true, false); return;
    case WM_MBUTTONDOWN: HandleMouseButton(m, mbMiddle, true, false); return;
    case WM_LBUTTONUP: HandleMouseButton(m, mbLeft, false, false); return;
    case WM_RBUTTONUP: HandleMouseButton(m, mbRight, false, false); return;
    case WM_MBUTTONUP: HandleMouseButton(m, mbMiddle, false, false); return;
    case WM_MOUSEMOVE: HandleMouseMove(m); return;
    case CM_MOUSEENTER:
      // LParam names the control concerned, with 0 standing for the receiver; a message about
      // another control fires no event here.
      if (m.LParam == 0 || m.LParam == LPARAM(this)) MouseEnter();
      return;
    case CM_MOUSELEAVE:
      if (m.LParam == 0 || m.LParam == LPARAM(this)) MouseLeave();
      return;
    default: DefaultHandler(m);
  }
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::HandleMouseButton(TMessage& m, TMouseButton button, bool down, bool dbl) {
  int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
  // Shift, Ctrl and the buttons come from the message, as they were when it was made; only Alt is
  // taken from the present keyboard state.
  TShiftState shift = ShiftStateFromKeys(m.WParam) + KeyboardShiftState() * TShiftState{ssAlt};
  if (down) {
    if (button == mbLeft && !dbl) dbl = IsSecondPress(this, ClientToScreen(TPoint(x, y)));
    if (button == mbLeft) {
      SetControlStateFlag(csLButtonDown, true);
      // The second press of a double click makes no click of its own.
      if (m_style.Contains(csClickEvents) && !dbl) SetControlStateFlag(csClicked, true);
    }
    if (dbl) {
      shift << ssDouble;
      // DblClick comes before MouseDown. With csDoubleClicks off the event is skipped, but
      // MouseDown still sees ssDouble.
      if (m_style.Contains(csDoubleClicks)) DblClick();
    }
    MouseDown(button, shift, x, y);
    return;
  }
  // A click is a left press on this control followed by a left release inside it.
  bool click = false;
  if (button == mbLeft) {
    // The capture delivers releases from outside too: on a control 80 wide, a release at x 95 is
    // no click.
    click = m_controlState.Contains(csClicked) && ClientRect().Contains(TPoint(x, y));
    // Cleared before Click, so a handler that runs its own message loop does not find the click
    // still pending.
    SetControlStateFlag(csClicked, false);
    SetControlStateFlag(csLButtonDown, false);
  }
  // Click comes before MouseUp, which still uses this object, so the control must outlive its
  // OnClick handler.
  if (click) Click();
  MouseUp(button, shift, x, y);
}

void TControl::HandleMouseMove(TMessage& m) {
  // Unlike the button handlers, this does not ask the keyboard, so ssAlt is never reported for
  // moves.
  MouseMove(ShiftStateFromKeys(m.WParam), GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::Click() {
  // The event fires only from here, so an override that does not call this version silences
  // OnClick.
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

}  // namespace vcl
