/*
 * Dresses a borderless form in the bitmap of an image lying on it and lets the user drag the form
 * by that image. Attach finds the form, fits it to the image, takes the key colour from the bitmap
 * and installs two hooks, one on the image's mouse-down event and one on the form's window
 * procedure, before a last ApplyToForm. Both hooks keep the handler they replace and put it back
 * when removed. The mode setters store a changed value in the window maker and, once attached, run
 * ApplyToForm again.
 */
#include "gui/util/TShapedForm.h"

#include "platform/base/Assert.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/winsys/User.h"

namespace gs {

// ---- drag delegates ------------------------------------------------------------

void TDragDelegate::Attach(vcl::TWinControl* window, vcl::TControl* control) {
  VL_ASSERT(!IsAttached());
  m_control = control;
  m_window = window;
  Hook(control);
}

void TDragDelegate::Detach() {
  if (!IsAttached()) return;
  Unhook(m_control);
  m_control = nullptr;
}

// Detach has to run here: in the base destructor the Unhook override would already be gone.
TNormalDrag::~TNormalDrag() { Detach(); }

void TNormalDrag::Hook(vcl::TControl* control) {
  m_savedOnMouseDown = control->OnMouseDown;
  control->OnMouseDown = vcl::Bind<&TNormalDrag::OnControlMouseDown>(this);
}

void TNormalDrag::Unhook(vcl::TControl* control) { control->OnMouseDown = m_savedOnMouseDown; }

void TNormalDrag::OnControlMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x,
                                     int y) {
  if (button == vcl::mbLeft) {
    // The move loop needs the mouse for itself, so a capture held since the press is given up
    // first.
    win::ReleaseCapture();
    // The window takes this as a press on its caption and runs the window
    // system's move loop, which returns when the button is released.
    win::SendMessageW(m_window->Handle(), win::WM_NCLBUTTONDOWN, win::WPARAM(win::HTCAPTION), 0);
  }
  if (m_savedOnMouseDown) m_savedOnMouseDown(sender, button, shift, x, y);
}

// ---- the form maker ------------------------------------------------------------------

namespace {

// The nearest form among the control's parents.
vcl::TForm* FindParentForm(vcl::TControl* control) {
  // The search starts above the control: for an image on a panel on a form, the panel fails the
  // cast and the form is returned.
  for (vcl::TWinControl* parent = control->Parent(); parent; parent = parent->Parent()) {
    if (auto* form = dynamic_cast<vcl::TForm*>(parent)) return form;
  }
  return nullptr;
}

}  // namespace

TShapedFormMaker::~TShapedFormMaker() {
  // Only the hooks are undone; RestoreForm belongs to the subclass, whose part is already
  // destroyed at this point.
  if (IsAttached()) m_form->WindowProc = m_savedWindowProc;
  m_drag.reset();
}

bool TShapedFormMaker::Attach(vcl::TImage* image) {
  VL_ASSERT(!IsAttached());
  if (!image) return false;
  m_form = FindParentForm(image);
  if (!m_form) return false;
  m_image = image;
  PrepareForm();

  vcl::TBitmap* bitmap = m_image->Picture()->Bitmap();
  // Per-pixel alpha applies only to 32-bit bitmaps, so the format is settled before the first
  // apply.
  bitmap->SetPixelFormat(vcl::pf32bit);
  bitmap->SetTransparentMode(vcl::tmAuto);
  // Already attached here: a changed colour applies once at this step.
  SetTransparentColor(bitmap->TransparentColor());

  if (m_draggable) EnableDragging();
  HookWindowProc();
  // Still needed after the colour step, which applies nothing when the bitmap's colour equals the
  // stored key.
  ApplyToForm(m_form, m_image);
  return true;
}

void TShapedFormMaker::Refresh() {
  if (!IsAttached()) return;
  // Pixel format and key colour are not taken from the bitmap again; the key stays as Attach or a
  // later SetTransparentColor left it.
  PrepareForm();
  ApplyToForm(m_form, m_image);
}

void TShapedFormMaker::SetDraggable(bool draggable) {
  if (draggable == m_draggable) return;
  m_draggable = draggable;
  // Before Attach only the flag changes, and Attach reads it.
  if (!IsAttached()) return;
  if (draggable) {
    EnableDragging();
  } else {
    DisableDragging();
  }
}

void TShapedFormMaker::PrepareForm() {
  // The form covers its whole client area itself.
  m_form->SetControlStyle(m_form->ControlStyle() << vcl::csOpaque);
  // A wrong border style is only reported and the work goes on, while a scaled form also fails an
  // assertion.
  if (m_form->BorderStyle() != vcl::bsNone) {
    win::MessageBoxW(0, u"BorderStyle is not set to bsNone", m_form->Name().c_str(), win::MB_OK);
  }
  if (m_form->Scaled()) {
    win::MessageBoxW(0, u"Scaled is not set to false", m_form->Name().c_str(), win::MB_OK);
    VL_ASSERT_TEXT(!m_form->Scaled(), "m_form->Scaled == false");
  }
  // AutoSize comes before the reads so that the image has its picture's size: a 300 x 200 picture
  // gives a 300 x 200 client area.
  m_image->SetAutoSize(true);
  m_form->SetClientWidth(m_image->Width());
  m_form->SetClientHeight(m_image->Height());
}

void TShapedFormMaker::EnableDragging() {
  // The delegate is created once and reused after each Detach.
  if (!m_drag) m_drag = std::make_unique<TNormalDrag>();
  m_drag->Attach(m_form, m_image);
}

void TShapedFormMaker::DisableDragging() {
  if (m_drag) m_drag->Detach();
}

void TShapedFormMaker::HookWindowProc() {
  m_savedWindowProc = m_form->WindowProc;
  m_form->WindowProc = vcl::Bind<&TShapedFormMaker::FormWindowProc>(this);
}

void TShapedFormMaker::FormWindowProc(vcl::TMessage& message) {
  // The image covers the whole client area: erasing would only flicker.
  if (message.Msg == win::WM_ERASEBKGND) {
    // A nonzero result tells the window system that the background is dealt with.
    message.Result = 1;
    return;
  }
  m_savedWindowProc(message);
}

// ---- the per-pixel layered form maker -----------------------------------------------

TPerPixelLayeredFormMaker::TPerPixelLayeredFormMaker()
    : m_windowMaker(std::make_unique<TPerPixelLayeredWindowMaker>()) {
  m_windowMaker->SetColorKeyEnabled(true);
}

TPerPixelLayeredFormMaker::~TPerPixelLayeredFormMaker() = default;

void TPerPixelLayeredFormMaker::ApplyToForm(vcl::TForm* form, vcl::TImage* image) {
  form->SetColor(GetTransparentColor());
  m_windowMaker->ApplyBitmap(form, image->Picture()->Bitmap());
}

void TPerPixelLayeredFormMaker::RestoreForm(vcl::TForm* form) { m_windowMaker->RemoveLayering(form); }

void TPerPixelLayeredFormMaker::SetTransparentColor(vcl::TColor color) {
  if (color == m_windowMaker->GetColorKey()) return;
  m_windowMaker->SetColorKey(color);
  ReapplyIfAttached();
}

vcl::TColor TPerPixelLayeredFormMaker::GetTransparentColor() const { return m_windowMaker->GetColorKey(); }

void TPerPixelLayeredFormMaker::ReapplyIfAttached() {
  if (IsAttached()) ApplyToForm(m_form, m_image);
}

void TPerPixelLayeredFormMaker::SetColorKeyEnabled(bool on) {
  if (on == m_windowMaker->IsColorKeyEnabled()) return;
  m_windowMaker->SetColorKeyEnabled(on);
  ReapplyIfAttached();
}

void TPerPixelLayeredFormMaker::SetClickThrough(bool on) {
  if (on == m_windowMaker->IsClickThrough()) return;
  m_windowMaker->SetClickThrough(on);
  ReapplyIfAttached();
}

void TPerPixelLayeredFormMaker::SetConstantAlphaEnabled(bool on) {
  if (on == m_windowMaker->IsConstantAlphaEnabled()) return;
  m_windowMaker->SetConstantAlphaEnabled(on);
  ReapplyIfAttached();
}

// With constant opacity off, a new value such as 128 is stored and the bitmap applied again, but
// the look stays the same until that mode is on.
void TPerPixelLayeredFormMaker::SetConstantAlpha(win::BYTE alpha) {
  if (alpha == m_windowMaker->GetConstantAlpha()) return;
  m_windowMaker->SetConstantAlpha(alpha);
  ReapplyIfAttached();
}

void TPerPixelLayeredFormMaker::SetPerPixelAlphaEnabled(bool on) {
  if (on == m_windowMaker->IsPerPixelAlphaEnabled()) return;
  m_windowMaker->SetPerPixelAlphaEnabled(on);
  ReapplyIfAttached();
}

}  // namespace gs
