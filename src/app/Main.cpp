// The panel program.
//
// Start reading at RunPanelProgram: it refuses a second panel for the same
// application, creates the panel form (which builds its skin, caption buttons
// and binds the plug-in through Matrix), centres it, starts the plug-in and
// runs the message loop until the panel closes.
#include "app/Main.h"

#include <array>

#include "app/Apploader.h"
#include "app/Matrix.h"
#include "gui/graphics/image.h"
#include "gui/util/RegionFromBitmap.h"
#include "gui/widgets/Common.h"
#include "gui/widgets/GsButton.h"
#include "gui/widgets/GsImage.h"
#include "platform/base/IniFile.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Exceptions.h"
#include "vorlane/remote.h"

using namespace vcl;

namespace {

constexpr win::COLORREF kSkinKey = 0xFF00FF;  // magenta: not part of the window
constexpr int kTitleFontHeight = 18;
constexpr int kStatusFontHeight = 15;
constexpr TColor kTitleColor = 0x383838;
constexpr TColor kStatusColor = 0x8A8A8A;

std::array<std::u16string, 4> ButtonPictures(const std::u16string& prefix) {
  const std::u16string folder = gs::ImageFolder() + u"Monitor/x/" + prefix;
  return {folder + u"_n.png", folder + u"_d.png", folder + u"_o.png", folder + u"_un.png"};
}

}  // namespace

TLabel* CreateTextLabel(TWinControl* parent, const char* text, TColor color, int height, int left, int top,
                        TAlignment alignment) {
  auto* label = new TLabel(parent);
  label->SetCaption(win::FromUtf8(text ? text : ""));
  label->Font()->SetColor(color);
  label->Font()->SetHeight(height);
  label->SetLeft(left);
  label->SetTop(top);
  label->Font()->SetName(u"Arial");
  label->SetTransparent(true);
  label->SetAlignment(alignment);
  label->SetVisible(true);
  label->SetParent(parent);
  return label;
}

TMainForm::TMainForm(TComponent* owner) : TForm(owner) {
  BuildFromDesign();
  Application->OnMessage = Bind<&TMainForm::OnAppMessage>(this);
  Application->OnIdle = Bind<&TMainForm::OnAppIdle>(this);
  UpdatLayout();
  ReadApplicationSetup();
  MakeWindowMinimizeControlButton();
  Matrix::Instance()->SetPanel(this);
  Matrix::Instance()->Initialize(Application);
  SetVisible(true);
}

TMainForm::~TMainForm() {
  // The application outlives the panel: its events must not reach a panel
  // that is going away.
  if (Application->OnMessage == Bind<&TMainForm::OnAppMessage>(this)) Application->OnMessage = {};
  if (Application->OnIdle == Bind<&TMainForm::OnAppIdle>(this)) Application->OnIdle = {};
  if (Matrix::Instance()->Panel() == this) Matrix::Instance()->SetPanel(nullptr);
}

// What the form's design fixes: a borderless, colour-keyed, double-buffered
// form with the skin picture as its one child.
void TMainForm::BuildFromDesign() {
  SetName(u"MainForm");
  SetBorderStyle(bsNone);
  SetColor(clBtnFace);
  SetTransparentColorValue(clBtnFace);
  SetTransparentColor(true);
  SetDoubleBuffered(true);
  Font()->SetName(u"Tahoma");
  Font()->SetHeight(-11);
  SetScaled(false);
  SetCaption(u"Vorlane");
  SetBounds(0, 0, kPanelWidth, kPanelHeight);
  OnClose = Bind<&TMainForm::FormClose>(this);
  OnDestroy = Bind<&TMainForm::FormDestroy>(this);

  Background = new TImage(this);
  Background->SetName(u"Background");
  Background->SetBounds(0, 0, 105, 105);
  Background->SetParent(this);
  Background->OnMouseDown = Bind<&TMainForm::BackgroundMouseDown>(this);
  Background->OnMouseMove = Bind<&TMainForm::BackgroundMouseMove>(this);
  Background->OnMouseUp = Bind<&TMainForm::BackgroundMouseUp>(this);
}

void TMainForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.ExStyle &= ~win::WS_EX_APPWINDOW;
}

void TMainForm::UpdatLayout() {
  LoadSkin();
  CreateLogo();
  CreateInfoLine();
}

void TMainForm::LoadSkin() {
  TBitmap skin;
  gs::LoadImageFile(gs::ImageFolder() + u"Monitor/big_bg02_for_tuning.png", &skin);
  Background->Picture()->Assign(&skin);
  win::HRGN region = gs::CreateRegionFromBitmap(Background->Picture()->Bitmap()->Handle(), kSkinKey, 0);
  win::SetWindowRgn(Handle(), region, win::TRUE);
  Background->SetAutoSize(true);
  SetWidth(kPanelWidth);
  SetHeight(kPanelHeight);
}

void TMainForm::CreateLogo() {
  m_logo = gs::CreateAlphaImage(this, gs::ImageFolder() + u"AppFrame/Tarvo_logo01.png", kLogoLeft, kLogoTop);
}

void TMainForm::CreateInfoLine() {
  const std::u16string name = ReadProgramSetup(u"Name");
  const std::u16string appIni = gs::ProgramFolder() + name + u"/AppSetup.ini";
  char16_t appName[260] = {};
  win::GetPrivateProfileStringW(u"Setup", u"Name", u"", appName, 260, appIni.c_str());
  m_infoLine =
      gs::CreateAlphaImage(this, gs::ImageFolder() + u"AppFrame/APInfoLine.png", InfoLineLeft(appName), kInfoLineTop);
  m_infoLine->SetVisible(false);
}

void TMainForm::ReadApplicationSetup() {
  SetCaption(ReadProgramSetup(u"Name"));
  m_appId = std::uint32_t(ReadProgramAppID());
}

void TMainForm::MakeWindowMinimizeControlButton() {
  TBitmap* skin = Background->Picture()->Bitmap();
  gs::CreateImageButton(this, skin, m_closeButton, kCaptionButtonCreateLeft, kCaptionButtonCreateTop,
                        ButtonPictures(u"x"), u"", u"");
  m_closeButton->SetVisible(true);
  m_closeButton->SetLeft(kCloseButtonLeft);
  m_closeButton->SetTop(kCloseButtonTop);
  m_closeButton->OnClick = Bind<&TMainForm::Exit1Click>(this);

  gs::CreateImageButton(this, skin, m_minimizeButton, kCaptionButtonCreateLeft, kCaptionButtonCreateTop,
                        ButtonPictures(u"small"), u"", u"");
  m_minimizeButton->SetVisible(true);
  m_minimizeButton->SetLeft(kMinimizeButtonLeft);
  m_minimizeButton->SetTop(kMinimizeButtonTop);
  m_minimizeButton->OnClick = Bind<&TMainForm::OnMinimize>(this);
}

void TMainForm::Init() {
  win::RECT work{};
  win::SystemParametersInfoW(win::SPI_GETWORKAREA, 0, &work, 0);
  const int left = (work.Width() - kPanelWidth) / 2;
  int top = (work.Height() - kPanelHeight) / 2;
  if (top < 0) top = kPanelTopOnLowWorkArea;
  SetBounds(left, top, kPanelWidth, kPanelHeight);
  // Other programs may close and restore the panel; nothing else from outside.
  win::ChangeWindowMessageFilterEx(Handle(), win::WM_USER + 1, win::MSGFLT_ALLOW, nullptr);
  win::ChangeWindowMessageFilterEx(Handle(), win::WM_USER + 3, win::MSGFLT_ALLOW, nullptr);
  m_ready = true;
}

void TMainForm::WndProc(TMessage& message) {
  switch (message.Msg) {
    case win::WM_SETTINGCHANGE:
    case win::WM_DISPLAYCHANGE:
      if (win::IsWindowVisible(Handle())) Matrix::Instance()->RepositionApp();
      return;
    case win::WM_WINDOWPOSCHANGING: {
      const auto state = ComponentState();
      auto* pos = reinterpret_cast<win::WINDOWPOS*>(message.LParam);
      if (!state.Contains(csReading) && !state.Contains(csDestroying) && pos && !(pos->flags & win::SWP_NOSIZE)) {
        pos->cx = kPanelWidth;
        pos->cy = kPanelHeight;
      }
      break;
    }
    case win::WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const win::WINDOWPOS*>(message.LParam);
      if (pos && !(pos->flags & win::SWP_NOMOVE)) FollowPanelMove(pos->x, pos->y);
      break;
    }
    case win::WM_SYSCOMMAND:
      // The window manager's minimize and restore (a taskbar, a shortcut, an
      // activation of the minimized panel) do what the panel's own do.
      if ((message.WParam & 0xFFF0) == win::SC_MINIMIZE) {
        if (!win::IsIconic(Handle())) OnMinimize(nullptr);
        return;
      }
      if ((message.WParam & 0xFFF0) == win::SC_RESTORE && m_ready && win::IsIconic(Handle())) {
        RestorePanel();
        return;
      }
      break;
    case VLREMOTE_CLOSE: Close(); return;
    case VLREMOTE_RESTORE:
      if (win::LOBYTE(message.WParam) == VLREMOTE_RESTORE_KEY) {
        if (m_ready) RestorePanel();
        return;
      }
      break;
    default: break;
  }
  TForm::WndProc(message);
}

void TMainForm::RestorePanel() {
  Application->Restore();
  SetVisible(true);
  win::ShowWindow(Handle(), win::SW_RESTORE);
  win::SetForegroundWindow(Handle());
  Repaint();
  Matrix::Instance()->RestoreApp(m_appId);
}

void TMainForm::OnMinimize(TObject*) {
  Application->Minimize();
  Matrix::Instance()->NotifyMinimized();
}

void TMainForm::Exit1Click(TObject*) {
  Matrix::Instance()->StopApp(m_appId);
  Close();
}

void TMainForm::FormClose(TObject*, TCloseAction&) { Matrix::Instance()->StopApp(m_appId); }

// Nothing is left to shut down: images are decoded without a started service.
void TMainForm::FormDestroy(TObject*) {}

void TMainForm::OnAppMessage(win::MSG& msg, bool& handled) { Matrix::Instance()->RelayMessage(msg, handled); }

void TMainForm::OnAppIdle(TObject*, bool&) { Matrix::Instance()->RelayIdle(); }

void TMainForm::BackgroundMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if (button != mbLeft) return;
  m_dragX = x;
  m_dragY = y;
  m_dragging = true;
}

// The panel and the plug-in's windows move by the pointer's offset from the
// anchor, all in one batch, so the point under the pointer stays put.
void TMainForm::BackgroundMouseMove(TObject*, TShiftState shift, int x, int y) {
  if (!shift.Contains(ssLeft) || !m_dragging) return;
  m_defer = win::BeginDeferWindowPos(5);
  const int dx = x - m_dragX;
  const int dy = y - m_dragY;
  win::RECT panel{};
  win::GetWindowRect(Handle(), &panel);
  DeferPos(Handle(), panel.left + dx, panel.top + dy);
  DeferAppWindows(dx, dy);
  CommitDrag();
}

void TMainForm::DeferAppWindows(int dx, int dy) {
  AppData* app = Matrix::Instance()->Find(m_appId);
  if (!app || !app->Windows || !app->Windows->Items) return;
  const AppWindowList& list = *app->Windows;
  const std::uint32_t count = list.Count >= 2 ? 2 : list.Count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const win::HWND window(list.Items[i].Window);
    win::RECT r{};
    if (win::GetWindowRect(window, &r)) DeferPos(window, r.left + dx, r.top + dy);
  }
}

void TMainForm::FollowPanelMove(int x, int y) {
  const std::optional<win::POINT> last = m_lastPosition;
  m_lastPosition = win::POINT{x, y};
  // The panel's own drag moves the plug-in's windows in its batch; before
  // Init the panel is still being placed.
  if (m_defer || !m_ready || !last) return;
  const int dx = x - last->x, dy = y - last->y;
  if (dx == 0 && dy == 0) return;
  m_defer = win::BeginDeferWindowPos(2);
  DeferAppWindows(dx, dy);
  CommitDrag();
}

void TMainForm::BackgroundMouseUp(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft || !m_dragging) return;
  m_dragging = false;
  CommitDrag();
}

void TMainForm::CommitDrag() {
  if (!m_defer) return;
  win::EndDeferWindowPos(m_defer);
  m_defer = 0;
}

bool TMainForm::DeferPos(win::HWND window, int x, int y) {
  if (!m_defer || !window) return false;
  m_defer = win::DeferWindowPos(m_defer, window, 0, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  return m_defer != 0;
}

// The title and status lines are labels made on first use; every call sets
// their colour, place and text and shows them.
void TMainForm::ShowLine(TLabel*& label, const std::string& text, int x, int y, TColor color, int height) {
  if (!label) label = CreateTextLabel(this, text.c_str(), color, height, x, y, taLeftJustify);
  label->Font()->SetColor(color);
  label->SetLeft(x);
  label->SetTop(y);
  label->SetCaption(win::FromUtf8(text));
  label->SetVisible(true);
}

void TMainForm::ShowTitleText(const std::string& text, int x, int y) {
  ShowLine(m_titleLabel, text, x, y, kTitleColor, kTitleFontHeight);
}

void TMainForm::ShowStatusText(const std::string& text, int x, int y) {
  ShowLine(m_statusLabel, text, x, y, kStatusColor, kStatusFontHeight);
}

TMainForm* StartPanel() {
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->SetShowMainForm(false);
  TMainForm* form = nullptr;
  Application->CreateForm(form);
  form->Init();
  Matrix::Instance()->ShowApp(form->AppId());
  Matrix::Instance()->EnableApp(true);
  // Without its application the panel says why in the title's place (the
  // causes with their files are on standard error).
  if (const std::string why = LoadFailureLine(); !why.empty()) form->ShowStatusText(why, kTitleLeft, kTitleTop);
  return form;
}

bool PanelAlreadyRuns() {
  const std::u16string name = ReadProgramSetup(u"Name");
  return win::FindWindowW(kPanelClassName, name.c_str()) != 0;
}

int RunPanelProgram() {
  if (PanelAlreadyRuns()) return 0;
  try {
    StartPanel();
    Application->Run();
  } catch (const Exception& e) {
    Application->ShowException(e);
  } catch (...) {
    // Foreign exceptions are shown the same way, without a message of their own.
    Application->ShowException(Exception(""));
  }
  return 0;
}
