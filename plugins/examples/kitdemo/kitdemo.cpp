// A counter for the panel in C++ with the widget kit: two windows side by
// side over the panel's skin, each with a glowing heading and a skinned
// button; "Add" counts up, "Reset" starts again, the count shows in the left
// window's big glow label and on the panel's status line.
//
// Build (the SDK's CMake package; see README.md):
//   cmake -S . -B build -DCMAKE_PREFIX_PATH=<SDK> && cmake --build build
#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "gui/widgets/Common.h"
#include "gui/widgets/GsButton.h"
#include "gui/widgets/GsLabel.h"
#include "platform/base/Strings.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/winsys/User.h"
#include "vorlane/plugin.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 470;
constexpr int kMargin = 28;

// One of the two windows: owned by the panel, the skin behind, a heading.
class KitWindow : public vcl::TForm {
 public:
  KitWindow(win::HWND panel, const std::u16string& heading) : vcl::TForm(nullptr), m_panel(panel) {
    SetBorderStyle(vcl::bsNone);
    SetColor(0x1B120C);
    SetDoubleBuffered(true);
    SetBounds(0, 0, kWidth, kHeight);
    m_background = new vcl::TImage(this);
    m_background->SetParent(this);
    m_background->SetBounds(0, 0, kWidth, kHeight);
    m_heading = AddLabel(20, 26, 0xFFF2E6, 0xD08A3A);
    m_heading->SetCaption(heading);
  }
  std::string ClassName() const override { return "KitDemoWindow"; }

  void SetBackground(vcl::TBitmap* background) { m_background->Picture()->Assign(background); }

  gs::GsLabel* AddLabel(int top, int height, vcl::TColor color, vcl::TColor glow) {
    auto* label = new gs::GsLabel(this);
    label->SetParent(this);
    label->SetTransparent(true);
    label->SetAutoSize(true);
    label->Font()->SetName(u"Arial");
    label->Font()->SetHeight(height);
    label->Font()->SetColor(color);
    label->Radiation()->SetColor(glow);
    label->Radiation()->SetOpacity(220);
    label->Radiation()->SetRadius(4);
    label->SetLeft(kMargin);
    label->SetTop(top);
    return label;
  }

  // A skinned button at the bottom right; the pictures of its four states
  // come from the application folder's image folder.
  gs::GsButton* AddButton(const std::u16string& caption, const std::u16string& pictures) {
    gs::GsButton* button = nullptr;
    const std::array<std::u16string, 4> paths = {pictures + u"button_n.png", pictures + u"button_d.png",
                                                 pictures + u"button_o.png", pictures + u"button_un.png"};
    gs::CreateImageButton(this, m_background->Picture()->Bitmap(), button, 0, 0, paths, caption.c_str(), nullptr);
    button->SetLeft(Width() - kMargin - button->Width());
    button->SetTop(Height() - 24 - button->Height());
    return button;
  }

 protected:
  void CreateParams(vcl::TCreateParams& params) override {
    vcl::TForm::CreateParams(params);
    // Owned by the panel: above it, moved and hidden with it, no taskbar entry.
    params.Style = win::WS_POPUP | win::WS_CLIPCHILDREN;
    params.ExStyle = (params.ExStyle | win::WS_EX_TOOLWINDOW) & ~win::WS_EX_APPWINDOW;
    params.WndParent = m_panel;
  }

 private:
  win::HWND m_panel;
  vcl::TImage* m_background;
  gs::GsLabel* m_heading;
};

struct Demo {
  AppData* app = nullptr;
  HostCallbackProc host = nullptr;
  std::unique_ptr<KitWindow> left;
  std::unique_ptr<KitWindow> right;
  gs::GsLabel* count = nullptr;
  int value = 0;
  AppWindowItem items[2] = {};
  AppWindowList list = {0, items};

  void Show() {
    if (count) count->SetCaption(win::FromUtf8(std::to_string(value)));
    if (!host) return;
    // The status line starts at the panel's left edge, under its logo and
    // title: the padding keeps the text clear of both.
    StatusData status{};
    status.Status = APSTATUS_SHOW_INFO;
    const std::u16string text = std::u16string(56, u' ') + u"Count " + win::FromUtf8(std::to_string(value));
    text.copy(status.Text, VL_STRING_FIELD - 1);
    host(APMSG_STATUS, &status);
  }
  void Add(vcl::TObject*) {
    ++value;
    Show();
  }
  void Reset(vcl::TObject*) {
    value = 0;
    Show();
  }
};

Demo& State() {
  static Demo demo;
  return demo;
}

void CreateWindows(const HostRegistration& registration) {
  Demo& d = State();
  d.host = registration.Callback;
  const win::HWND panel(registration.Panel);  // the record carries the plain id
  d.left = std::make_unique<KitWindow>(panel, u"Counter");
  d.right = std::make_unique<KitWindow>(panel, u"Controls");

  // The skin under both windows, cut by the panel, split in two halves.
  BackgroundRequest request{2 * kWidth, kHeight, 0};
  d.host(APMSG_GET_BACKGROUND, &request);
  if (request.Bitmap) {
    vcl::TBitmap whole;
    whole.SetHandle(win::HBITMAP(request.Bitmap));  // ours: freed with `whole`
    for (int i = 0; i < 2; ++i) {
      vcl::TBitmap half;
      half.SetPixelFormat(vcl::pf24bit);
      half.SetSize(kWidth, kHeight);
      half.Canvas()->CopyRect(vcl::TRect(0, 0, kWidth, kHeight), whole.Canvas(),
                              vcl::TRect(i * kWidth, 0, (i + 1) * kWidth, kHeight));
      (i == 0 ? d.left : d.right)->SetBackground(&half);
    }
  }

  d.count = d.left->AddLabel(120, 120, 0xFFFFFF, 0xE0A040);
  const std::u16string pictures =
      d.app && d.app->Info ? std::u16string(d.app->Info->Folder) + u"image/" : std::u16string(u"image/");
  gs::GsButton* add = d.right->AddButton(u"Add", pictures);
  add->OnClick = vcl::Bind<&Demo::Add>(&d);
  gs::GsButton* reset = d.right->AddButton(u"Reset", pictures);
  reset->SetLeft(add->Left() - 12 - reset->Width());
  reset->OnClick = vcl::Bind<&Demo::Reset>(&d);

  d.items[0] = {0, d.left->Handle().Id(), kWidth, kHeight, 0};
  d.items[1] = {0, d.right->Handle().Id(), kWidth, kHeight, 0};
  d.list.Count = 2;
  d.Show();
}

std::int32_t HandleCommand(std::uint32_t code, void* param) {
  Demo& d = State();
  switch (code) {
    case APCMD_GET_LAYOUT:
      d.app = static_cast<AppData*>(param);
      if (d.app) d.app->LayoutMode = 0;  // the second window beside the first
      break;
    case APCMD_REGISTER_HOST:
      if (auto* registration = static_cast<HostRegistration*>(param)) {
        CreateWindows(*registration);
        registration->Windows = &d.list;
      }
      break;
    case APCMD_STOP:
      d.list.Count = 0;
      d.count = nullptr;
      d.left.reset();
      d.right.reset();
      break;
    default: break;
  }
  return 0;
}

}  // namespace

// Exceptions must not leave the plug-in.
extern "C" __attribute__((visibility("default"))) std::int32_t Command(std::uint32_t code, void* param) {
  try {
    return HandleCommand(code, param);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kitdemo: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "kitdemo: unexpected failure\n");
  }
  return 0;
}
