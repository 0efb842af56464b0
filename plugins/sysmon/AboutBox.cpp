/*
 * Shows a fixed-size modal box with two texts and an OK button, centred over the panel. The form's
 * constructor does all the layout, and RunAboutBox keeps the form on its stack, so it is gone once
 * ShowModal returns. The panel handle serves twice: as the owner of the popup and as the rectangle
 * to centre on.
 */
#include "AboutBox.h"

#include <array>

#include "gui/widgets/Common.h"
#include "gui/widgets/GsButton.h"
#include "gui/widgets/GsLabel.h"
#include "platform/vcl/Forms.h"
#include "platform/winsys/User.h"

namespace sysmon {
namespace {

class AboutForm : public vcl::TForm {
 public:
  AboutForm(win::HWND panel, const std::u16string& pictureFolder) : vcl::TForm(nullptr), m_panel(panel) {
    SetName(u"AboutForm");
    SetBorderStyle(vcl::bsNone);
    SetColor(0x2A1D14);
    SetBounds(0, 0, 340, 150);
    AddText(u"System Monitor", 24, 20, 22);
    AddText(u"Processor, memory and load, read from /proc every second.", 66, 14, 15);

    gs::GsButton* ok = nullptr;
    const std::array<std::u16string, 4> pictures = {pictureFolder + u"button_n.png", pictureFolder + u"button_d.png",
                                                    pictureFolder + u"button_o.png", pictureFolder + u"button_un.png"};
    gs::CreateImageButton(this, nullptr, ok, 0, 0, pictures, u"OK", nullptr);
    // The button's size is known only after CreateImageButton has set `ok`, so it is placed here,
    // 24 from the right edge and 16 from the bottom.
    ok->SetLeft(Width() - 24 - ok->Width());
    ok->SetTop(Height() - 16 - ok->Height());
    // A click hands this result to the form, which ends ShowModal.
    ok->SetModalResult(vcl::mrOk);
    // The box's only button answers Return, Escape and Space; it has the
    // focus when the box opens.
    ok->SetDefault(true);
    ok->SetCancel(true);
    ok->SetTabStop(true);

    win::RECT r{};
    win::GetWindowRect(panel, &r);
    // For a panel at 100 that is 800 wide, the box starts at 100 + (800 - 340) / 2 = 330.
    SetLeft(r.left + (r.Width() - Width()) / 2);
    SetTop(r.top + (r.Height() - Height()) / 2);
  }

 public:
  std::string ClassName() const override { return "AboutForm"; }

 protected:
  void CreateParams(vcl::TCreateParams& params) override {
    vcl::TForm::CreateParams(params);
    params.Style = win::WS_POPUP;
    params.ExStyle |= win::WS_EX_TOOLWINDOW;
    params.WndParent = m_panel;
  }

 private:
  void AddText(const char16_t* text, int top, int height, int lineHeight) {
    auto* label = new gs::GsLabel(this);
    label->SetParent(this);
    label->SetTransparent(true);
    label->SetWordWrap(true);
    label->Font()->SetName(u"Arial");
    label->Font()->SetHeight(height);
    label->Font()->SetColor(0xF5EEE6);
    // Leaves 24 free on both sides of the form's 340, which must match SetBounds in the
    // constructor, and has room for two wrapped lines.
    label->SetBounds(24, top, 340 - 48, lineHeight * 2);
    label->SetCaption(text);
  }

  win::HWND m_panel;
};

}  // namespace

void RunAboutBox(win::HWND panel, const std::u16string& pictureFolder) {
  AboutForm form(panel, pictureFolder);
  form.ShowModal();
}

}  // namespace sysmon
