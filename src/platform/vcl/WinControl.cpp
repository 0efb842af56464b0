/*
 * Ties controls to windows of the window system. A control's window is made on demand, parents
 * first, and a map from handle to control lets ControlWindowProc deliver each message to the right
 * object. Children without a window live inside their parent's: the parent finds them under the
 * pointer, passes them mouse messages in their own coordinates and paints them into its DC. Once a
 * window exists, it decides the bounds, which are read back after every move. Keys pass from the
 * top control's preview to the focused control and then to the dialog keys.
 */
#include "platform/vcl/Controls.h"

#include "platform/gdi/Objects.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace vcl {

using namespace win;

namespace {

// Made on first use, so it is ready however early a control asks. The map does not own its
// controls; an entry must be gone before its control is.
std::unordered_map<HWND, TWinControl*>& WindowMap() {
  static std::unordered_map<HWND, TWinControl*> map;
  return map;
}

// The control whose window is being made: messages the window system sends
// during CreateWindowExW reach it before CreateWindowExW returns the handle.
TWinControl* g_creating = nullptr;

// The range takes in the left and right buttons with their double clicks, and the middle button's
// press and release. The wheel lies above it, so wheel messages are not routed to windowless
// children.
bool IsMouseMessage(UINT msg) { return msg == WM_MOUSEMOVE || (msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONUP); }

void RegisterControlClass(const std::u16string& name) {
  static std::set<std::u16string> registered;
  // Each class name is registered once, and every class shares ControlWindowProc.
  if (registered.count(name)) return;
  WNDCLASSW wc;
  wc.lpfnWndProc = &ControlWindowProc;
  wc.className = name;
  RegisterClassW(wc);
  registered.insert(name);
}

// Turns each char into one UTF-16 unit, which is right for ASCII alone. Class names must keep to
// that.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The top of a control's parent chain.
TWinControl* TopControl(TWinControl* control) {
  while (control->Parent()) control = control->Parent();
  return control;
}

}  // namespace

TWinControl* FindControl(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& map = WindowMap();
  auto it = map.find(hwnd);
  return it == map.end() ? nullptr : it->second;
}

LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  TWinControl* c = FindControl(hwnd);
  // The first message for an unknown handle during creation belongs to the control being made,
  // which takes the handle at once. The test on m_handle stops it from taking a second window's
  // handle later in the same creation.
  if (!c && g_creating && !g_creating->m_handle) {
    c = g_creating;
    c->m_handle = hwnd;
    WindowMap()[hwnd] = c;
  }
  if (!c) return DefWindowProcW(hwnd, msg, wp, lp);
  TMessage m{msg, wp, lp, 0};
  if (c->WindowProc)
    c->WindowProc(m);
  else
    c->WndProc(m);
  if (msg == WM_NCDESTROY) {
    auto& map = WindowMap();
    // Looked up afresh instead of using c, because the handler may have freed the control, and its
    // destructor takes its entries out of the map.
    auto it = map.find(hwnd);
    if (it != map.end()) {
      TWinControl* owner = it->second;
      map.erase(it);
      owner->HandleDestroyed();
    }
  }
  return m.Result;
}

// ---------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Messages that arrive while the window goes away must find the plain
  // window procedure, not a hook of a part of this object that is gone.
  WindowProc = Bind<&TControl::WndProc>(this);
  // The capture must not go on pointing at this control or at a child that is about to be freed.
  if (GetCaptureControl() && (GetCaptureControl() == this || GetCaptureControl()->Parent() == this))
    SetCaptureControl(nullptr);
  // Child controls go with their parent.
  while (!m_controls.empty()) {
    TControl* c = m_controls.back();
    // Unlinked before it is freed, so the child's destructor finds no parent to leave. The loop
    // reads the list anew each time, so it copes with a child that takes siblings along.
    RemoveControl(c);
    c->Free();
  }
  DestroyHandle();
  // Leave the parent while this is still a windowed control, so the parent
  // also drops it from its tab order.
  if (Parent()) Parent()->RemoveControl(this);
  // Sweeps out any entry still left, so a late message cannot reach a destroyed object.
  for (auto it = WindowMap().begin(); it != WindowMap().end();) {
    if (it->second == this)
      it = WindowMap().erase(it);
    else
      ++it;
  }
}

// ---- the window ---------------------------------------------------------------

HWND TWinControl::Handle() {
  // Can still return 0, when the window or a parent's window could not be made.
  if (!m_handle) CreateHandle();
  return m_handle;
}

void TWinControl::CreateHandle() {
  if (m_handle) return;
  if (Parent()) {
    // The request climbs to the top of the parent chain first, since a child window can only be
    // made under an existing one.
    Parent()->HandleNeeded();
    if (!Parent()->HandleAllocated()) return;
  }
  SetControlStateFlag(csCreating, true);
  CreateWnd();
  SetControlStateFlag(csCreating, false);
  if (!m_handle) return;
  ShowChildWindows();
}

void TWinControl::ShowChildWindows() {
  // Works on a copy, because making a window runs handlers that may add or remove children.
  for (TControl* c : std::vector<TControl*>(m_controls)) {
    if (c->IsWindowed() && c->Visible()) static_cast<TWinControl*>(c)->CreateHandle();
  }
}

void TWinControl::CreateParams(TCreateParams& p) {
  p.Caption = Caption();
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  // Keeps the container's own painting from running over its child windows.
  if (m_style.Contains(csAcceptsControls)) p.Style |= WS_CLIPCHILDREN;
  if (Visible()) p.Style |= WS_VISIBLE;
  if (!Enabled()) p.Style |= WS_DISABLED;
  if (m_tabStop) p.Style |= WS_TABSTOP;
  p.X = Left();
  p.Y = Top();
  p.Width = Width();
  p.Height = Height();
  if (Parent())
    p.WndParent = Parent()->m_handle;
  else
    p.WndParent = m_parentWindow;
  // ClassName is virtual, so each component class that overrides it gets a window class of its
  // own.
  p.WinClassName = Widen(ClassName());
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  if ((p.Style & WS_CHILD) && !(p.Style & WS_POPUP) && !p.WndParent) {
    // A child window needs a parent window. Without one the control gets a
    // hidden top-level window, so its handle works but nothing shows up
    // loose on the screen.
    p.Style &= ~(WS_CHILD | WS_VISIBLE);
  }
  RegisterControlClass(p.WinClassName);
  // Creation can nest: a handler that runs during it may make another control's window. The outer
  // control is put back afterwards so its own remaining messages still find it.
  TWinControl* outer = g_creating;
  g_creating = this;
  HWND h =
      CreateWindowExW(p.ExStyle, p.WinClassName, p.Caption, p.Style, p.X, p.Y, p.Width, p.Height, p.WndParent, p.Param);
  g_creating = outer;
  if (!h) return;
  // Needed when no message arrived during creation, since ControlWindowProc then had no chance to
  // record the handle.
  if (!m_handle) {
    m_handle = h;
    WindowMap()[h] = this;
  }
  WindowCreated();
}

void TWinControl::DestroyHandle() {
  if (!m_handle) return;
  DestroyWnd();
}

void TWinControl::DestroyWnd() {
  // Kept in a local because WM_NCDESTROY, arriving inside DestroyWindow, makes ControlWindowProc
  // clear m_handle. The comparison below then tells whether that happened.
  HWND h = m_handle;
  DestroyWindow(h);
  // A window system that sent no WM_NCDESTROY still leaves no stale handle behind.
  if (m_handle == h) {
    WindowMap().erase(h);
    HandleDestroyed();
  }
}

void TWinControl::HandleDestroyed() {
  m_handle = 0;
  // Pointer tracking was requested for the old window, so a new one has to request it again.
  m_pointerTracked = false;
  m_mouseControl = nullptr;
}

void TWinControl::RecreateWnd() {
  if (!m_handle) return;
  // Child windows go down with this one; CreateHandle brings the visible ones back through
  // ShowChildWindows. A control that has no window yet is left without one.
  DestroyHandle();
  CreateHandle();
  if (!Parent()) ApplyShowState();
}

void TWinControl::ApplyShowState() {
  if (!m_handle) return;
  if (Parent())
    ShowWindow(m_handle, Visible() ? SW_SHOWNA : SW_HIDE);
  else
    ShowWindow(m_handle, Visible() ? SW_SHOW : SW_HIDE);
}

// ---- children ---------------------------------------------------------------

void TWinControl::InsertControl(TControl* control) {
  if (!control || ContainsControl(control)) return;
  m_controls.push_back(control);
  // The parent link is set before the font and colour calls, which take their values from the
  // parent.
  control->m_parent = this;
  if (control->IsWindowed()) m_tabList.push_back(static_cast<TWinControl*>(control));
  control->ApplyParentFont();
  control->ApplyParentColor();
  if (control->IsWindowed()) {
    auto* w = static_cast<TWinControl*>(control);
    // If this control has no window yet, the child's waits until CreateHandle calls
    // ShowChildWindows.
    if (m_handle && w->Visible()) w->CreateHandle();
  }
  if (control->Align() != alNone) Realign();
  control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
  if (!control || !ContainsControl(control)) return;
  // Done while the control still has its parent, whose area it uncovers.
  if (control->Visible()) control->InvalidateControl(true);
  if (control->IsWindowed()) {
    auto* w = static_cast<TWinControl*>(control);
    // Relies on every windowed child being in both lists, as InsertControl leaves them; erase must
    // not be given the end of the list.
    m_tabList.erase(std::find(m_tabList.begin(), m_tabList.end(), w));
    // The window belongs under the old parent's window; a new parent makes a new one.
    w->DestroyHandle();
  }
  ForgetChild(control);
  m_controls.erase(std::find(m_controls.begin(), m_controls.end(), control));
  control->m_parent = nullptr;
  if (control->Align() != alNone) Realign();
}

void TWinControl::ForgetChild(TControl* control) {
  if (m_mouseControl == control) m_mouseControl = nullptr;
  TControl* cap = GetCaptureControl();
  // A removed child must not keep receiving the mouse.
  if (cap == control) SetCaptureControl(nullptr);
}

bool TWinControl::ContainsControl(const TControl* control) const {
  return std::find(m_controls.begin(), m_controls.end(), control) != m_controls.end();
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
  // Searches from the last child to the first. PaintControls paints in the opposite order, so the
  // child found is the one seen on top.
  for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
    TControl* c = *it;
    // Windowed children are skipped because the window system sends them their mouse messages
    // directly. A disabled child lets the search go on to whatever lies beneath it, unless
    // allowDisabled is set.
    if (c->IsWindowed() || !c->Visible() || (!c->Enabled() && !allowDisabled)) continue;
    if (c->BoundsRect().Contains(p)) return c;
  }
  return nullptr;
}

// ---- alignment --------------------------------------------------------------

void TWinControl::EnableAlign() {
  // Counts nested requests: from level 2, the first call leaves 1 and does nothing more, the
  // second reaches 0 and runs the alignment that was put off.
  if (m_alignLevel > 0) --m_alignLevel;
  if (m_alignLevel == 0 && ControlState().Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() {
  // While alignment is disabled the request is remembered in csAlignmentNeeded. While it is
  // running the request is dropped, since moving the children would otherwise start it again
  // without end.
  if (m_alignLevel > 0 || m_aligning) {
    if (m_alignLevel > 0) SetControlStateFlag(csAlignmentNeeded, true);
    return;
  }
  SetControlStateFlag(csAlignmentNeeded, false);
  m_aligning = true;
  TRect r = ClientRect();
  AlignControls(nullptr, r);
  m_aligning = false;
}

void TWinControl::AlignControls(TControl*, TRect& r) {
  // Edges first, in the order top, bottom, left, right; the client control
  // takes what is left. Controls of one kind keep their order along the edge.
  const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign a : order) {
    std::vector<TControl*> list;
    for (TControl* c : m_controls) {
      if (c->Align() == a && c->Visible()) list.push_back(c);
    }
    // Controls nearest the edge come first, so bottom and right sort by their far edge in
    // descending order. The sort is stable, so ties keep the order of m_controls.
    std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
      switch (a) {
        case alTop: return x->Top() < y->Top();
        case alBottom: return x->Top() + x->Height() > y->Top() + y->Height();
        case alLeft: return x->Left() < y->Left();
        case alRight: return x->Left() + x->Width() > y->Left() + y->Width();
        default: return false;
      }
    });
    for (TControl* c : list) {
      // Children larger than the space left can drive r negative, so the sizes stop at 0.
      int w = std::max(0, r.Width()), h = std::max(0, r.Height());
      switch (a) {
        case alTop:
          c->SetBounds(r.Left, r.Top, w, c->Height());
          // The height is read back after SetBounds, because the control may have settled on
          // another size. In a client area of 200 by 100, a top control 20 high, a bottom one 10
          // high and a left one 50 wide leave the client control 150 by 70 at (50, 20).
          r.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->Height(), w, c->Height());
          r.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->Width(), h);
          r.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), h);
          r.Right -= c->Width();
          break;
        // r is not reduced here, so several client controls all get the same rectangle.
        case alClient: c->SetBounds(r.Left, r.Top, w, h); break;
        default: break;
      }
    }
  }
}

// ---- geometry ---------------------------------------------------------------

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // Without a window the bounds are just stored. A call that arrives while SetWindowPos is running
  // is stored too, so it does not start another move.
  if (!m_handle || m_settingBounds) {
    TControl::SetBounds(left, top, width, height);
    return;
  }
  if (AutoSize()) {
    int w = width, h = height;
    if (CanAutoSize(w, h)) {
      width = w;
      height = h;
    }
  }
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == Left() && top == Top() && width == Width() && height == Height()) return;
  // The window reports where it ended up (a handler may amend the move).
  m_settingBounds = true;
  SetWindowPos(m_handle, 0, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  m_settingBounds = false;
  // WMWindowPosChanged holds back while m_settingBounds is set, so the final position is taken
  // over here.
  ReadBoundsFromWindow();
}

void TWinControl::ReadBoundsFromWindow() {
  if (!m_handle) return;
  RECT r{};
  if (!GetWindowRect(m_handle, &r)) return;
  POINT tl{r.left, r.top};
  // GetWindowRect gives screen coordinates, while Left and Top count from the parent's client
  // area. With that area at (100, 50), a window at (110, 70) gets Left 10 and Top 20. Without a
  // parent the values stay in screen coordinates.
  if (Parent() && Parent()->HandleAllocated()) ::win::ScreenToClient(Parent()->m_handle, &tl);
  StoreBounds(tl.x, tl.y, r.right - r.left, r.bottom - r.top);
}

TRect TWinControl::ClientRect() const {
  // The window's own client area leaves out its frame, so it can be smaller than the stored size.
  if (m_handle) {
    RECT r{};
    if (GetClientRect(m_handle, &r)) return TRect(r);
  }
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() const {
  if (m_handle) {
    POINT p{0, 0};
    ::win::ClientToScreen(m_handle, &p);
    return TPoint(p);
  }
  return TControl::ClientOrigin();
}

// ---- state ------------------------------------------------------------------

void TWinControl::SetVisible(bool visible) { TControl::SetVisible(visible); }

void TWinControl::VisibleChanged() {
  if (Visible()) {
    // Under a parent that has no window yet, the window is left for ShowChildWindows to make
    // later.
    if (!Parent() || Parent()->HandleAllocated()) HandleNeeded();
    ApplyShowState();
  } else if (m_handle) {
    ApplyShowState();
  }
}

void TWinControl::SetEnabled(bool enabled) { TControl::SetEnabled(enabled); }

void TWinControl::EnabledChanged() {
  if (m_handle) EnableWindow(m_handle, Enabled());
  Invalidate();
}

void TWinControl::TextChanged() {
  if (m_handle) SetWindowTextW(m_handle, Caption());
  Invalidate();
}

void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  // Children that follow the parent's colour have to pick up the new one.
  for (TControl* c : m_controls) c->ApplyParentColor();
}

void TWinControl::Invalidate() {
  // An opaque control covers its whole area itself, so the erase before painting is left out.
  if (m_handle) InvalidateRect(m_handle, nullptr, !m_style.Contains(csOpaque));
}

void TWinControl::Update() {
  if (m_handle) UpdateWindow(m_handle);
}

void TWinControl::SetDoubleBuffered(bool v) {
  if (v == m_doubleBuffered) return;
  m_doubleBuffered = v;
  Invalidate();
}

// ---- focus ------------------------------------------------------------------

void TWinControl::SetFocus() {
  HWND h = Handle();
  if (h) ::win::SetFocus(h);
}

bool TWinControl::Focused() const { return m_handle && GetFocus() == m_handle; }

bool TWinControl::CanFocus() const {
  const TControl* c = this;
  // Tests this control and every parent below the top; the top control has its own rule for being
  // shown.
  for (; c->Parent(); c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
  }
  // A top-level window that someone else showed (a host showing a plug-in's
  // form through the window system) is as shown as one that Show showed.
  const auto* top = static_cast<const TWinControl*>(c);
  const bool shown = top->Visible() || (top->m_handle && IsWindowVisible(top->m_handle));
  return shown && top->Enabled();
}

void TWinControl::SetTabStop(bool v) {
  if (v == m_tabStop) return;
  m_tabStop = v;
  // Keeps an existing window's style in step. For a window made later, CreateParams reads
  // m_tabStop.
  if (m_handle) {
    LONG style = GetWindowLong(m_handle, GWL_STYLE);
    SetWindowLong(m_handle, GWL_STYLE, v ? (style | LONG(WS_TABSTOP)) : (style & ~LONG(WS_TABSTOP)));
  }
}

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  auto& list = Parent()->m_tabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (Parent()) Parent()->ApplyTabOrder(this, order);
}

void TWinControl::ApplyTabOrder(TWinControl* control, int order) {
  auto it = std::find(m_tabList.begin(), m_tabList.end(), control);
  if (it == m_tabList.end()) return;
  m_tabList.erase(it);
  // The order is the final position, counted after the control has been taken out. Moving the
  // first of three to 2 makes it the last; larger values also end there, and negative ones go to
  // the front.
  order = std::clamp(order, 0, int(m_tabList.size()));
  m_tabList.insert(m_tabList.begin() + order, control);
}

namespace {
void CollectTabOrder(const std::vector<TWinControl*>& list, std::vector<TWinControl*>& out,
                     std::vector<TWinControl*> (*children)(TWinControl*)) {
  for (TWinControl* c : list) {
    // A control comes before its own children: a panel with two edits followed by a button gives
    // panel, edit, edit, button.
    out.push_back(c);
    CollectTabOrder(children(c), out, children);
  }
}
}  // namespace

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const {
  std::vector<TWinControl*> order;
  CollectTabOrder(m_tabList, order, [](TWinControl* c) { return c->m_tabList; });
  if (order.empty()) return nullptr;
  int n = int(order.size());
  // Stays -1 when current is null or not below this control. The search then starts at the first
  // control going forward, or the last going back.
  int start = -1;
  for (int i = 0; i < n; ++i) {
    if (order[std::size_t(i)] == current) start = i;
  }
  for (int step = 1; step <= n; ++step) {
    // The double remainder keeps the index in range, since % can give a negative result. With four
    // controls, going forward from 3 gives 0; going back from 0 gives -1, then 3.
    int i = start < 0 ? (forward ? step - 1 : n - step) : ((start + (forward ? step : -step)) % n + n) % n;
    TWinControl* c = order[std::size_t(i)];
    // The last step comes round to current itself, so a lone control yields null.
    if (c == current) continue;
    if (c->CanFocus() && (!checkTabStop || c->TabStop())) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, forward, checkTabStop)) next->SetFocus();
}

bool TWinControl::DialogKey(WORD key, TShiftState shift) {
  if (key == VK_TAB) {
    if (shift.Contains(ssCtrl) || shift.Contains(ssAlt)) return false;
    TWinControl* focused = FindControl(GetFocus());
    bool inside = false;
    // Climbs from the focused control to see whether it lies within this one. If not, the search
    // starts from the end that the direction calls for.
    for (TControl* c = focused; c && !inside; c = c->Parent()) inside = c == this;
    if (!inside) focused = nullptr;
    SelectNext(focused, !shift.Contains(ssShift), true);
    // Tab counts as taken even when no control could accept the focus.
    return true;
  }
  return BroadcastDialogKey(key);
}

bool TWinControl::BroadcastDialogKey(WORD key) {
  // Uses an index and reads the size each time, because a handler may change the list. Windowed
  // children answer CM_DIALOGKEY by asking their own children, so the key travels down the tree
  // until one takes it; hidden or disabled branches are left out.
  for (std::size_t i = 0; i < m_controls.size(); ++i) {
    TControl* c = m_controls[i];
    if (!c->Visible() || !c->Enabled()) continue;
    if (c->Perform(CM_DIALOGKEY, key, 0) != 0) return true;
  }
  return false;
}

// ---- messages ---------------------------------------------------------------

void TWinControl::WndProc(TMessage& m) {
  // Must come before the routing, which returns early once a child has taken the message.
  if (m.Msg == WM_MOUSEMOVE) TrackPointerFor(m);
  if (IsMouseMessage(m.Msg) && RouteMouseToChild(m)) return;
  switch (m.Msg) {
    case WM_MOUSELEAVE:
      // A TME_LEAVE request is used up when this message arrives, so the next move has to make a
      // new one.
      m_pointerTracked = false;
      SetMouseControl(nullptr);
      SetControlStateFlag(csMouseInside, false);
      Perform(CM_MOUSELEAVE, 0, LPARAM(this));
      break;
    case WM_CAPTURECHANGED:
      // LParam names the window that gains the capture. A release that the framework makes itself
      // is not an interruption, so it leaves the click state alone.
      if (LPARAM(m_handle) != m.LParam && !detail::ReleasingCapture()) {
        // The capture was taken away: a press that started here no longer
        // ends in a click.
        SetControlStateFlag(csClicked, false);
        TControl* cap = GetCaptureControl();
        if (cap && (cap == this || (!cap->IsWindowed() && cap->Parent() == this))) {
          cap->SetControlStateFlag(csClicked, false);
          // The window system has already moved the capture, so the record is just dropped and
          // nothing is released.
          detail::ForgetCaptureControl();
        }
      }
      break;
    default: break;
  }
  TControl::WndProc(m);
}

void TWinControl::TrackPointerFor(TMessage& m) {
  if (!m_pointerTracked && m_handle) {
    m_pointerTracked = true;
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_handle;
    TrackMouseEvent(&tme);
    SetControlStateFlag(csMouseInside, true);
    Perform(CM_MOUSEENTER, 0, LPARAM(this));
  }
  TPoint p(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  // With the capture held, moves arrive from outside the client area too; those count as being
  // over no child.
  SetMouseControl(ClientRect().Contains(p) ? ControlAtPos(p, false) : nullptr);
}

void TWinControl::SetMouseControl(TControl* control) {
  if (control == m_mouseControl) return;
  TControl* old = m_mouseControl;
  // Stored before the messages go out, because a handler may come back into this method. The
  // second test below skips the enter message if the leave handler changed the control under the
  // pointer.
  m_mouseControl = control;
  if (old) old->Perform(CM_MOUSELEAVE, 0, LPARAM(old));
  if (control && m_mouseControl == control) control->Perform(CM_MOUSEENTER, 0, LPARAM(control));
}

bool TWinControl::RouteMouseToChild(TMessage& m) {
  TControl* target = nullptr;
  TControl* cap = GetCaptureControl();
  if (cap) {
    // Under capture, only a windowless child of this control is a target, wherever the pointer is.
    // If anything else holds the capture, the message stays with this control.
    if (cap != this && !cap->IsWindowed() && cap->Parent() == this) target = cap;
  } else {
    target = ControlAtPos(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)), false);
  }
  if (!target) return false;
  // A child at Left 30, Top 10 sees the parent's point (35, 12) as (5, 2). A captured child can
  // get negative values, which survive because the coordinates are read as signed 16-bit numbers.
  int x = GET_X_LPARAM(m.LParam) - target->Left();
  int y = GET_Y_LPARAM(m.LParam) - target->Top();
  m.Result = target->Perform(m.Msg, m.WParam, MAKELPARAM(x, y));
  return true;
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: WMPaint(m); return;
    case WM_ERASEBKGND: WMEraseBkgnd(m); return;
    case WM_WINDOWPOSCHANGED:
      // The bounds are stored first, because DefWindowProc answers this message by sending WM_SIZE
      // and WM_MOVE, whose handlers should find the new values.
      WMWindowPosChanged(m);
      DefaultHandler(m);
      return;
    case WM_SETFOCUS: {
      DoEnter();
      DefaultHandler(m);
      // The form remembers where its focus was, to put it back there.
      TWinControl* root = TopControl(this);
      if (root != this) root->Perform(CM_FOCUSCHANGED, 0, LPARAM(this));
      return;
    }
    case WM_KILLFOCUS:
      DoExit();
      DefaultHandler(m);
      return;
    case WM_KEYDOWN: {
      WORD key = WORD(m.WParam);
      const TShiftState shift = KeyboardShiftState();
      TWinControl* root = TopControl(this);
      // The top control sees the key before the focused one. The key goes by reference, and
      // setting it to 0 stops every later step.
      if (root != this && root->PreviewsKeys()) root->KeyDown(key, shift);
      if (key != 0) KeyDown(key, shift);
      // What the control left alone may be a dialog key (Tab, Return, Escape).
      if (key != 0 && root->DialogKey(key, shift)) return;
      if (key != 0) DefaultHandler(m);
      return;
    }
    case WM_KEYUP: {
      WORD key = WORD(m.WParam);
      const TShiftState shift = KeyboardShiftState();
      TWinControl* root = TopControl(this);
      if (root != this && root->PreviewsKeys()) root->KeyUp(key, shift);
      if (key != 0) KeyUp(key, shift);
      if (key != 0) DefaultHandler(m);
      return;
    }
    case WM_CHAR: {
      char16_t ch = char16_t(m.WParam);
      TWinControl* root = TopControl(this);
      // As with WM_KEYDOWN, a character set to 0 goes no further.
      if (root != this && root->PreviewsKeys()) root->KeyPress(ch);
      if (ch != 0) KeyPress(ch);
      if (ch != 0) DefaultHandler(m);
      return;
    }
    case CM_DIALOGKEY: m.Result = BroadcastDialogKey(WORD(m.WParam)) ? 1 : 0; return;
    default: TControl::Dispatch(m);
  }
}

void TWinControl::DefaultHandler(TMessage& m) {
  // Without a window the message goes unanswered and Result keeps its value.
  if (m_handle) m.Result = DefWindowProcW(m_handle, m.Msg, m.WParam, m.LParam);
}

void TWinControl::WMWindowPosChanged(TMessage&) {
  if (!m_settingBounds) ReadBoundsFromWindow();
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// ---- painting ---------------------------------------------------------------

void TWinControl::WMPaint(TMessage& m) {
  // A DC in WParam means painting into someone else's surface, as PaintBuffered and PaintControls
  // ask for. BeginPaint must not be called then, as it belongs to the window's own update region.
  if (m.WParam) {
    PaintHandler(HDC(m.WParam));
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_handle, &ps);
  if (dc) {
    if (m_doubleBuffered)
      PaintBuffered(dc, TRect(ps.rcPaint));
    else
      PaintHandler(dc);
  }
  EndPaint(m_handle, &ps);
}

void TWinControl::PaintBuffered(HDC dc, const TRect& area) {
  // Everything is painted off-screen first and shown in one copy, so the
  // window never shows an erased or half-drawn state.
  int w = area.Width(), h = area.Height();
  if (w <= 0 || h <= 0) return;
  // The DC goes before the bitmap it draws into.
  const OwnedBitmap bmp(CreateDIBitmap32(w, h, 32));
  const OwnedDC mem(CreateCompatibleDC(dc));
  const HGDIOBJ old = SelectObject(mem.get(), bmp.get());
  // Shifts the drawing so the area's corner falls on the bitmap's first pixel: with the area at
  // (40, 20), client point (40, 20) lands at (0, 0).
  SetViewportOrgEx(mem.get(), -area.Left, -area.Top, nullptr);
  // The same DC in both parameters marks this as the buffer's own erase; WMEraseBkgnd tests for
  // it.
  Perform(WM_ERASEBKGND, WPARAM(mem.get()), LPARAM(mem.get()));
  Perform(WM_PAINT, WPARAM(mem.get()), 0);
  // BitBlt reads its source in logical coordinates, so the shift has to be undone before copying
  // from (0, 0).
  SetViewportOrgEx(mem.get(), 0, 0, nullptr);
  BitBlt(dc, area.Left, area.Top, w, h, mem.get(), 0, 0, SRCCOPY);
  // The bitmap is taken out of the DC so that it can be deleted.
  SelectObject(mem.get(), old);
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  // A double-buffered control erases inside its buffer; the window's own erase
  // request is answered without painting.
  if (m_doubleBuffered && m.WParam != WPARAM(m.LParam)) {
    m.Result = 1;
    return;
  }
  HDC dc = HDC(m.WParam);
  RECT r = ClientRect();
  const OwnedBrush brush(CreateSolidBrush(Color()));
  FillRect(dc, &r, brush.get());
  m.Result = 1;
}

void TWinControl::PaintHandler(HDC dc) {
  // The control paints itself first, so its windowless children appear on top.
  PaintWindow(dc);
  PaintControls(dc);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC dc) {
  // Children outside the area being painted are not asked to paint.
  RECT clip{};
  // If the clip box cannot be had, every child is painted.
  bool clipped = GetClipBox(dc, &clip) != ERROR;
  // Works on a copy, since a paint handler may change the list of children.
  for (TControl* c : std::vector<TControl*>(m_controls)) {
    if (c->IsWindowed() || !c->Visible() || c->Width() <= 0 || c->Height() <= 0) continue;
    RECT bounds = c->BoundsRect(), common{};
    if (clipped && !IntersectRect(&common, &bounds, &clip)) continue;
    // Lives for one child, so the shift and clip below do not add up from one child to the next.
    DcStateGuard guard(dc);
    // The child then draws with its own corner at (0, 0) and cannot paint beyond its bounds.
    OffsetViewportOrgEx(dc, c->Left(), c->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, WPARAM(dc), 0);
  }
}

}  // namespace vcl
