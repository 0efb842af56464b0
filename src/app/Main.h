#pragma once
#include <optional>
// The panel: a borderless, fixed-size 1019 x 559 window drawn from a skin
// picture, with a logo, a title line, a status line, a hidden information line
// and two caption buttons. The application plug-in's own windows float above
// it, centred inside it, and move with it when the user drags the panel by its
// background. The form translates window events (minimize, restore, close,
// display changes, drag, idle time, messages) into calls of the controller.
#include <cstdint>
#include <string>

#include "app/PanelLayout.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/winsys/User.h"

namespace gs {
class GsButton;
class GsImage;
}  // namespace gs

// The panel's window class name; a running panel is recognised by it together
// with its caption.
inline constexpr const char16_t* kPanelClassName = u"TMainForm";

class TMainForm : public vcl::TForm {
 public:
  explicit TMainForm(vcl::TComponent* owner);
  ~TMainForm() override;
  std::string ClassName() const override { return "TMainForm"; }

  // Centres the panel on the work area and makes it ready for restore requests.
  void Init();

  void ShowTitleText(const std::string& text, int x, int y);
  void ShowStatusText(const std::string& text, int x, int y);

  std::uint32_t AppId() const { return m_appId; }
  gs::GsImage* InfoLine() const { return m_infoLine; }
  gs::GsImage* Logo() const { return m_logo; }
  gs::GsButton* CloseButton() const { return m_closeButton; }
  gs::GsButton* MinimizeButton() const { return m_minimizeButton; }
  vcl::TLabel* TitleLabel() const { return m_titleLabel; }
  vcl::TLabel* StatusLabel() const { return m_statusLabel; }
  bool Ready() const { return m_ready; }

  // The skin picture; the controller cuts plug-in backgrounds from its bitmap.
  vcl::TImage* Background = nullptr;

  // Caption-button actions.
  void OnMinimize(vcl::TObject* sender);
  void Exit1Click(vcl::TObject* sender);

  // Form and background events.
  void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
  void FormDestroy(vcl::TObject* sender);
  void BackgroundMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
  void BackgroundMouseMove(vcl::TObject* sender, vcl::TShiftState shift, int x, int y);
  void BackgroundMouseUp(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);

  void WndProc(vcl::TMessage& message) override;

 protected:
  void CreateParams(vcl::TCreateParams& params) override;

 private:
  void BuildFromDesign();
  void UpdatLayout();
  void LoadSkin();
  void CreateLogo();
  void CreateInfoLine();
  void MakeWindowMinimizeControlButton();
  void ReadApplicationSetup();
  void RestorePanel();
  bool DeferPos(win::HWND window, int x, int y);
  // Adds the plug-in's windows, moved by (dx, dy), to the open batch.
  void DeferAppWindows(int dx, int dy);
  // The panel moved by someone else's hand (the window manager, the keyboard):
  // the plug-in's windows follow it as they do the panel's own drag.
  void FollowPanelMove(int x, int y);
  void ShowLine(vcl::TLabel*& label, const std::string& text, int x, int y, vcl::TColor color, int height);
  void CommitDrag();

  void OnAppMessage(win::MSG& msg, bool& handled);
  void OnAppIdle(vcl::TObject* sender, bool& done);

  std::uint32_t m_appId = 0;
  gs::GsImage* m_infoLine = nullptr;
  gs::GsImage* m_logo = nullptr;
  gs::GsButton* m_minimizeButton = nullptr;
  gs::GsButton* m_closeButton = nullptr;
  vcl::TLabel* m_titleLabel = nullptr;
  vcl::TLabel* m_statusLabel = nullptr;
  int m_dragX = 0;
  int m_dragY = 0;
  bool m_dragging = false;
  bool m_ready = false;
  win::HDWP m_defer = 0;
  std::optional<win::POINT> m_lastPosition;
};

// A transparent, left-aligned Arial label owned by and placed on `parent`.
vcl::TLabel* CreateTextLabel(vcl::TWinControl* parent, const char* text, vcl::TColor color, int height, int left,
                             int top, vcl::TAlignment alignment);

// Whether a panel for the application named in the program's AppSetup.ini runs.
bool PanelAlreadyRuns();
// Creates the panel (which binds the plug-in), centres it, starts the plug-in
// and shows its windows; the message loop is the caller's.
TMainForm* StartPanel();
// The program: the single-instance guard, the panel, the plug-in and the
// message loop. Returns the process exit code (always 0).
int RunPanelProgram();
