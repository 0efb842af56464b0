#include "platform/vcl/Forms.h"

#include <algorithm>

namespace vcl {

using namespace win;

namespace {

// Every live form, so a modal form can disable the others.
std::vector<TCustomForm*>& AllForms() {
  static std::vector<TCustomForm*> forms;
  return forms;
}

// Those of `windows` (and `self`) in their stacking order, top first.
std::vector<HWND> StackingOf(HWND self, const std::vector<HWND>& windows) {
  std::vector<HWND> order;
  for (HWND w = GetWindow(self, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == self || std::find(windows.begin(), windows.end(), w) != windows.end()) order.push_back(w);
  }
  return order;
}

// The forms whose modal loops run, outermost first.
std::vector<TCustomForm*>& ModalForms() {
  static std::vector<TCustomForm*> forms;
  return forms;
}

DWORD BorderStyleBits(TFormBorderStyle style) {
  switch (style) {
    case bsNone: return WS_POPUP;
    case bsSingle: return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    case bsSizeable: return WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    case bsDialog: return WS_POPUP | WS_CAPTION | WS_SYSMENU;
    case bsToolWindow: return WS_CAPTION | WS_SYSMENU;
    case bsSizeToolWin: return WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  }
  return 0;
}

}  // namespace

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  SetVisible(false);
  m_style << csAcceptsControls;
  SetColor(clBtnFace);
  SetParentFont(false);
  StoreBounds(0, 0, 320, 240);
  AllForms().push_back(this);
}

TCustomForm::~TCustomForm() {
  // A form deleted without Free still tells its OnDestroy handler.
  if (!m_destroyFired) {
    m_destroyFired = true;
    if (OnDestroy) OnDestroy(this);
  }
  auto& forms = AllForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  auto& running = ModalForms();
  running.erase(std::remove(running.begin(), running.end(), this), running.end());
  for (TCustomForm* f : forms) {
    if (f->m_disabledBy == this) f->m_disabledBy = nullptr;
  }
}

void TCustomForm::BeforeDestruction() {
  if (!m_destroyFired) {
    m_destroyFired = true;
    if (OnDestroy) OnDestroy(this);
  }
  TWinControl::BeforeDestruction();
}

void TCustomForm::AfterConstruction() {
  if (m_createFired) return;
  m_createFired = true;
  if (OnCreate) OnCreate(this);
}

// ---- window ---------------------------------------------------------------

void TCustomForm::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style &= ~(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  DWORD border = BorderStyleBits(m_borderStyle);
  if (!m_borderIcons.Contains(biSystemMenu)) border &= ~(WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  if (!m_borderIcons.Contains(biMinimize)) border &= ~WS_MINIMIZEBOX;
  if (!m_borderIcons.Contains(biMaximize)) border &= ~WS_MAXIMIZEBOX;
  p.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS | border;
  if (m_borderStyle == bsToolWindow || m_borderStyle == bsSizeToolWin) p.ExStyle |= WS_EX_TOOLWINDOW;
  if (m_formStyle == fsStayOnTop) p.ExStyle |= WS_EX_TOPMOST;
  if (m_transparentColor) p.ExStyle |= WS_EX_LAYERED;
  p.WndParent = ParentWindow();
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  bool isMain = !main || main == this;
  if (Application && Application->MainFormOnTaskBar()) {
    // The main form is the program's taskbar window; the others are owned by it.
    if (isMain)
      p.ExStyle |= WS_EX_APPWINDOW;
    else if (!p.WndParent && main->HandleAllocated())
      p.WndParent = main->Handle();
  }
}

void TCustomForm::WindowCreated() { ApplyLayeredAttributes(); }

void TCustomForm::ApplyLayeredAttributes() {
  if (!HandleAllocated() || !m_transparentColor) return;
  HWND h = Handle();
  LONG ex = GetWindowLong(h, GWL_EXSTYLE);
  if (!(ex & LONG(WS_EX_LAYERED))) SetWindowLong(h, GWL_EXSTYLE, ex | LONG(WS_EX_LAYERED));
  SetLayeredWindowAttributes(h, m_transparentColorValue, 255, LWA_COLORKEY);
}

void TCustomForm::ApplyStyles() {
  if (!HandleAllocated()) return;
  HWND h = Handle();
  TCreateParams p;
  CreateParams(p);
  const DWORD kept = WS_VISIBLE | WS_MINIMIZE | WS_DISABLED;
  DWORD style = (p.Style & ~kept) | (DWORD(GetWindowLong(h, GWL_STYLE)) & kept);
  SetWindowLong(h, GWL_STYLE, LONG(style));
  SetWindowLong(h, GWL_EXSTYLE, LONG(p.ExStyle));
  if (m_transparentColor) ApplyLayeredAttributes();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == m_borderStyle) return;
  m_borderStyle = style;
  ApplyStyles();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
  if (icons == m_borderIcons) return;
  m_borderIcons = icons;
  ApplyStyles();
}

void TCustomForm::SetFormStyle(TFormStyle style) {
  if (style == m_formStyle) return;
  m_formStyle = style;
  ApplyStyles();
  if (HandleAllocated())
    SetWindowPos(Handle(), style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetTransparentColor(bool on) {
  if (on == m_transparentColor) return;
  m_transparentColor = on;
  if (!HandleAllocated()) return;
  if (on) {
    ApplyLayeredAttributes();
  } else {
    LONG ex = GetWindowLong(Handle(), GWL_EXSTYLE);
    SetWindowLong(Handle(), GWL_EXSTYLE, ex & ~LONG(WS_EX_LAYERED));
  }
}

void TCustomForm::SetTransparentColorValue(TColor color) {
  if (color == m_transparentColorValue) return;
  m_transparentColorValue = color;
  ApplyLayeredAttributes();
}

// ---- showing and closing ----------------------------------------------------

void TCustomForm::ApplyPosition() {
  if (m_positioned) return;
  m_positioned = true;
  TRect area(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  switch (m_position) {
    case poScreenCenter:
    case poDesktopCenter: break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* over = Application ? Application->MainForm() : nullptr;
      if (m_position == poOwnerFormCenter) {
        if (auto* f = dynamic_cast<TCustomForm*>(Owner())) over = f;
      }
      if (over && over != this) area = over->BoundsRect();
      break;
    }
    default: return;
  }
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
}

void TCustomForm::SetVisible(bool visible) {
  if (visible == Visible()) return;
  if (visible) {
    ApplyPosition();
    HandleNeeded();
    DoShow();
  } else {
    DoHide();
  }
  TWinControl::SetVisible(visible);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TCustomForm::Close() {
  if (m_modal) {
    m_modalResult = mrCancel;
    return;
  }
  if (m_disabledBy) {
    // Closing now could destroy what the running modal loops' callers still
    // use (the control whose click opened the modal form): end those loops
    // first and close when the one that disabled this form has returned.
    m_closePending = true;
    auto& running = ModalForms();
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
      if ((*it)->m_modalResult == mrNone) (*it)->m_modalResult = mrCancel;
      if (*it == m_disabledBy) break;
    }
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize:
      if (HandleAllocated()) ShowWindow(Handle(), SW_MINIMIZE);
      break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::Release() { PostMessageW(Handle(), CM_RELEASE, 0, 0); }

void TCustomForm::CloseModal() {
  TCloseAction action = caHide;
  if (!CloseQuery()) {
    action = caNone;
  } else {
    DoClose(action);
  }
  if (action == caNone) m_modalResult = mrNone;
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || m_modal) throw EInvalidOperation("Cannot make a visible window modal");
  // The other forms take no input while this one is up.
  std::vector<HWND> disabled;
  for (TCustomForm* f : AllForms()) {
    if (f == this || !f->HandleAllocated()) continue;
    HWND h = f->Handle();
    if (IsWindowEnabled(h)) {
      EnableWindow(h, FALSE);
      disabled.push_back(h);
      f->m_disabledBy = this;
    }
  }
  // Where the keyboard was, to go back there afterwards.
  const HWND focusBefore = GetFocus();
  m_modal = true;
  m_modalResult = mrNone;
  ModalForms().push_back(this);
  // The stacking of this form and the disabled ones, top first, as the loop
  // keeps it.
  std::vector<HWND> stacking;
  // Forms destroyed inside the loop are gone from the window system; the
  // others are found again by their windows.
  auto finish = [&] {
    auto& running = ModalForms();
    running.erase(std::remove(running.begin(), running.end(), this), running.end());
    m_modal = false;
    for (HWND h : disabled) {
      if (!IsWindow(h)) continue;
      EnableWindow(h, TRUE);
      auto* f = dynamic_cast<TCustomForm*>(FindControl(h));
      if (!f || f->m_disabledBy != this) continue;
      f->m_disabledBy = nullptr;
      if (f->m_closePending) {
        f->m_closePending = false;
        PostMessageW(h, CM_DEFERREDCLOSE, 0, 0);
      }
    }
  };
  try {
    Show();
    SetForegroundWindow(Handle());
    stacking = StackingOf(Handle(), disabled);
    while (m_modalResult == mrNone) {
      Application->HandleMessage();
      KeepModal(disabled, stacking);
      if (Application->Terminated())
        m_modalResult = mrCancel;
      else if (m_modalResult != mrNone)
        CloseModal();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  Hide();
  if (focusBefore && IsWindow(focusBefore) && IsWindowEnabled(focusBefore) && IsWindowVisible(focusBefore))
    ::win::SetFocus(focusBefore);
  return m_modalResult;
}

void TCustomForm::KeepModal(const std::vector<HWND>& disabled, std::vector<HWND>& stacking) {
  // Whatever a handler did in between (a restore of the panel that enables
  // and raises its plug-in's windows, and focuses one) is undone: the
  // disabled windows take no input, stay below this form and do not keep
  // the focus.
  // The keyboard is away when it is in a disabled window, or in none while
  // one of them is the active window.
  const HWND focus = GetFocus();
  const HWND active = GetActiveWindow();
  bool focusAway = false;
  for (HWND h : disabled) focusAway = focusAway || (focus ? focus == h || IsChild(h, focus) : active == h);
  for (HWND h : disabled) {
    if (IsWindow(h) && IsWindowEnabled(h)) EnableWindow(h, FALSE);
  }
  stacking.erase(std::remove_if(stacking.begin(), stacking.end(), [](HWND h) { return !IsWindow(h); }), stacking.end());
  if (StackingOf(Handle(), stacking) != stacking) {
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
      SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (focusAway) ::win::SetFocus(Handle());
}

void TCustomForm::TrackActiveControl(TWinControl* control) {
  // Whoever owns the control, the form hears when it is destroyed.
  if (m_activeControl && m_activeControl != control) m_activeControl->RemoveFreeNotification(this);
  m_activeControl = control;
  if (control) control->FreeNotification(this);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  TrackActiveControl(control);
  if (control && HandleAllocated() && GetActiveWindow() == Handle() && control->CanFocus()) control->SetFocus();
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == m_activeControl) m_activeControl = nullptr;
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_CLOSE:
      // The window is never destroyed by a close request: the form decides.
      Close();
      m.Result = 0;
      return;
    case CM_RELEASE: Free(); return;
    case CM_DEFERREDCLOSE: Close(); return;
    case WM_SETFOCUS: {
      if (m_activeControl && m_activeControl != this && m_activeControl->CanFocus()) {
        m_activeControl->SetFocus();
        return;
      }
      if (TWinControl* first = FindNextControl(nullptr, true, true)) {
        first->SetFocus();
        return;
      }
      break;
    }
    case CM_FOCUSCHANGED: TrackActiveControl(reinterpret_cast<TWinControl*>(m.LParam)); return;
    default: break;
  }
  TWinControl::Dispatch(m);
}

TCustomForm* GetParentForm(TControl* control, bool topForm) {
  if (!control) return nullptr;
  if (!topForm) {
    for (TControl* c = control->Parent(); c; c = c->Parent()) {
      if (auto* f = dynamic_cast<TCustomForm*>(c)) return f;
    }
    return nullptr;
  }
  TControl* top = control;
  while (top->Parent()) top = top->Parent();
  return dynamic_cast<TCustomForm*>(top);
}

}  // namespace vcl
