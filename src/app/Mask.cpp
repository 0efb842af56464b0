/*
 * Builds a borderless layered window that takes its position, size and region from another window,
 * and keeps the single pointer through which it is shown and removed. CMaskControl::ShowMask
 * stores the covered window's handle in g_ownerWindow; CreateParams and CopyOwnerRegion read it
 * back while the form is constructed, so the handle must be set first. The picture is loaded once
 * into m_source, and ResizeMask derives the displayed copy from it. The form's destructor reports
 * back to the control, which then forgets it.
 */
#include "app/Mask.h"

#include "gui/graphics/PngReader.h"
#include "gui/graphics/image.h"
#include "gui/widgets/Common.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/winsys/User.h"

#include <utility>

namespace {

// CreateParams has a fixed signature, so the handle reaches it through this variable rather than
// as an argument.
win::HWND g_ownerWindow = 0;

// WS_POPUP | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN: an owned top-level window.
constexpr win::DWORD kMaskStyle = 0xC6000000;
static_assert(kMaskStyle == (win::WS_POPUP | win::WS_CHILD | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN));

}  // namespace

// ---- the mask form ---------------------------------------------------------------

TMaskForm::TMaskForm(vcl::TComponent* owner, int x, int y, int width, int height) : vcl::TForm(owner) {
  ApplyDesignedProperties();
  const std::u16string path = gs::ImageFolder() + u"Monitor/" + u"popup_black_bg.png";

  m_image = new vcl::TImage(this);
  m_image->SetParent(this);

  // Straight alpha as the file has it; premultiplied later, once per stretched copy.
  m_source = std::make_unique<vcl::TBitmap>();
  m_source->SetPixelFormat(vcl::pf32bit);
  gs::LoadPngFile(path, m_source.get());

  // The maker is not attached yet: these are only stored.
  m_maker.SetClickThrough(false);
  m_maker.SetPerPixelAlphaEnabled(true);
  m_maker.SetDraggable(false);
  m_maker.SetConstantAlphaEnabled(true);
  m_maker.SetConstantAlpha(255);

  SetScaled(false);
  // The picture is still empty: the window becomes layered without content.
  m_maker.Attach(m_image);
  SetWidth(width);
  SetHeight(height);
  ResizeMask(width, height);
  // SWP_NOSIZE makes the two zeros meaningless, so the size set above stays.
  win::SetWindowPos(Handle(), win::HWND_TOP, x, y, 0, 0, win::SWP_NOSIZE);
  CopyOwnerRegion();
}

TMaskForm::~TMaskForm() {
  m_source.reset();
  if (m_image) {
    std::exchange(m_image, nullptr)->Free();
  }
  // When the owner frees the form, this clears the control's pointer and a later HideMask does not
  // free it again. After HideMask the pointer is already null and nothing changes.
  GetMaskControl()->MaskDestroyed(this);
}

void TMaskForm::ApplyDesignedProperties() {
  SetName(u"MaskForm");
  SetCaption(u"MaskForm");
  SetBorderStyle(vcl::bsNone);
  SetColor(vcl::clBlack);
  SetDoubleBuffered(true);
  Font()->SetName(u"Tahoma");
  Font()->SetHeight(-11);
  SetTransparentColorValue(vcl::clWhite);
  SetTransparentColor(false);
  SetBounds(0, 0, Width(), Height());
  // A provisional size: the constructor replaces it with the covered window's.
  SetClientWidth(488);
  SetClientHeight(281);
}

void TMaskForm::CreateParams(vcl::TCreateParams& params) {
  vcl::TForm::CreateParams(params);
  params.Style |= kMaskStyle;
  // A tool window gets no taskbar button.
  params.ExStyle |= win::WS_EX_TOOLWINDOW;
  params.WndParent = GetOwnerWindow();
}

void TMaskForm::ResizeMask(int width, int height) {
  vcl::TBitmap stretched;
  stretched.SetPixelFormat(vcl::pf32bit);
  stretched.SetSize(width, height);
  // Stretching from the untouched m_source keeps repeated resizes from adding up scaling losses or
  // premultiplying twice.
  stretched.Canvas()->StretchDraw(vcl::TRect(0, 0, width, height), m_source.get());

  vcl::TBitmap* shown = m_image->Picture()->Bitmap();
  shown->Assign(&stretched);
  // Exactly once, on the fresh copy: the layer needs premultiplied pixels.
  gs::PremultiplyBitmap(shown);
  m_maker.Refresh();
}

void TMaskForm::CopyOwnerRegion() {
  const win::HRGN region = win::CreateRectRgn(0, 0, 0, 0);
  // ERROR means there is no region to copy; the mask then stays a full rectangle.
  if (win::GetWindowRgn(GetOwnerWindow(), region) != win::ERROR) {
    win::SetWindowRgn(Handle(), region, win::TRUE);  // the window takes the region over
  } else {
    win::DeleteObject(region);
  }
}

void TMaskForm::SetOwnerWindow(win::HWND owner) { g_ownerWindow = owner; }

win::HWND TMaskForm::GetOwnerWindow() { return g_ownerWindow; }

// ---- the mask control ----------------------------------------------------------------

void CMaskControl::ShowMask(vcl::TWinControl* owner) {
  TMaskForm::SetOwnerWindow(owner->Handle());
  if (!win::IsWindowVisible(TMaskForm::GetOwnerWindow())) return;
  if (m_maskForm) HideMask();
  win::RECT r;
  win::GetWindowRect(TMaskForm::GetOwnerWindow(), &r);
  // A window spanning 100 to 1119 across gives a width of 1019.
  m_maskForm = new TMaskForm(owner, r.left, r.top, r.right - r.left, r.bottom - r.top);
  win::ShowWindow(m_maskForm->Handle(), win::SW_SHOW);
}

void CMaskControl::HideMask() {
  if (!m_maskForm) return;
  // The pointer is cleared before Free, so the destructor's MaskDestroyed call finds no match.
  std::exchange(m_maskForm, nullptr)->Free();
}

void CMaskControl::MaskDestroyed(TMaskForm* form) {
  if (m_maskForm == form) m_maskForm = nullptr;
}

CMaskControl* GetMaskControl() {
  static CMaskControl* const control = new CMaskControl;
  return control;
}
