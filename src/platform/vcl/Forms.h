#pragma once
// Forms and the application object.
//
// A form is a top-level window with a border style, a colour, an optional
// colour key (TransparentColor: pixels of TransparentColorValue are not shown
// and let the mouse through), a close protocol (Close asks OnCloseQuery, then
// OnClose with an action) and a modal mode (ShowModal runs the message loop
// until ModalResult is set). The application object runs the message loop:
// every message first goes to OnMessage, which may mark it handled; when the
// queue is empty OnIdle runs; the loop ends when the main form closes.
#include "platform/vcl/Controls.h"
#include "platform/vcl/Persistent.h"
#include "vorlane/msg.h"

#include <new>
#include <string>
#include <vector>

namespace vcl {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize };
using TBorderIcons = EnumSet<TBorderIcon>;

using TModalResult = int;
enum : TModalResult {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8
};

using TCloseEvent = TEvent<TObject*, TCloseAction&>;
using TCloseQueryEvent = TEvent<TObject*, bool&>;

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;
  std::string ClassName() const override { return "TCustomForm"; }
  // Fires OnDestroy while the whole form still exists.
  void BeforeDestruction() override;
  // Fires OnCreate; the application's CreateForm calls it once the form is built.
  virtual void AfterConstruction();

  TFormBorderStyle BorderStyle() const { return m_borderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  // The caption's boxes (forms with a caption only).
  TBorderIcons BorderIcons() const { return m_borderIcons; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return m_position; }
  void SetPosition(TPosition position) { m_position = position; }
  TFormStyle FormStyle() const { return m_formStyle; }
  void SetFormStyle(TFormStyle style);
  // Kept for forms designed at another screen density; the window system has one density, so nothing scales.
  bool Scaled() const { return m_scaled; }
  void SetScaled(bool scaled) { m_scaled = scaled; }
  bool TransparentColor() const { return m_transparentColor; }
  void SetTransparentColor(bool on);
  TColor TransparentColorValue() const { return m_transparentColorValue; }
  void SetTransparentColorValue(TColor color);

  TModalResult ModalResult() const { return m_modalResult; }
  void SetModalResult(TModalResult result) { m_modalResult = result; }
  // Shows the form, disables the other forms and runs the message loop until
  // ModalResult is set (or the application terminates); returns ModalResult.
  // The other forms stay disabled while the loop runs, whatever enables them.
  TModalResult ShowModal();
  bool Modal() const { return m_modal; }

  void SetVisible(bool visible) override;
  // Asks OnCloseQuery, then OnClose for an action: hide (the default), free,
  // minimize or nothing. Closing the main form ends the application's loop.
  // A form that a modal loop has disabled does not close under that loop:
  // the close cancels the modal forms from the innermost one down to the one
  // that disabled this form, and runs once their loops have returned, from
  // the loop around them (so nothing that the modal forms' callers still
  // hold is destroyed beneath them).
  void Close();
  // A close of this form waits for modal loops to end.
  bool ClosePending() const { return m_closePending; }
  virtual bool CloseQuery();
  // Frees the form once the messages already queued have been handled.
  void Release();

  // The control that has (or last had) the focus inside the form; the form
  // hands the focus back to it, or else to its first tab stop.
  TWinControl* ActiveControl() const { return m_activeControl; }
  void SetActiveControl(TWinControl* control);
  // The form's OnKeyDown, OnKeyUp and OnKeyPress see its controls' keys
  // before the controls do, and may swallow them.
  bool KeyPreview() const { return m_keyPreview; }
  void SetKeyPreview(bool on) { m_keyPreview = on; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  void Dispatch(TMessage& message) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void WindowCreated() override;
  void Notification(TComponent* component, TOperation operation) override;
  bool PreviewsKeys() const override { return m_keyPreview; }
  virtual void DoClose(TCloseAction& action);
  virtual void DoShow();
  virtual void DoHide();

 private:
  void ApplyPosition();
  void ApplyLayeredAttributes();
  void ApplyStyles();
  void CloseModal();
  void TrackActiveControl(TWinControl* control);
  // Inside the modal loop: the other forms stay disabled, below this one
  // (in `stacking`, top first) and without the focus.
  void KeepModal(const std::vector<win::HWND>& disabled, std::vector<win::HWND>& stacking);

  TFormBorderStyle m_borderStyle = bsSizeable;
  TBorderIcons m_borderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition m_position = poDesigned;
  TFormStyle m_formStyle = fsNormal;
  bool m_scaled = true;
  bool m_transparentColor = false;
  TColor m_transparentColorValue = clBlack;
  TModalResult m_modalResult = mrNone;
  bool m_modal = false;
  bool m_closePending = false;
  // The modal form whose loop disabled this form, while that loop runs.
  TCustomForm* m_disabledBy = nullptr;
  bool m_positioned = false;
  bool m_createFired = false;
  bool m_destroyFired = false;
  TWinControl* m_activeControl = nullptr;
  bool m_keyPreview = false;
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
  std::string ClassName() const override { return "TForm"; }
};

// The form a control sits on: the top of its parent chain when that is a
// form, or (topForm false) the nearest form among its parents; null if none.
TCustomForm* GetParentForm(TControl* control, bool topForm = true);

// ---------------------------------------------------------------------------

using TMessageEvent = TEvent<win::MSG&, bool&>;
using TIdleEvent = TEvent<TObject*, bool&>;
using TExceptionEvent = TEvent<TObject*, const Exception&>;

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;
  std::string ClassName() const override { return "TApplication"; }

  void Initialize();
  bool MainFormOnTaskBar() const { return m_mainFormOnTaskBar; }
  void SetMainFormOnTaskBar(bool v) { m_mainFormOnTaskBar = v; }
  // Whether Run shows the main form when it starts.
  bool ShowMainForm() const { return m_showMainForm; }
  void SetShowMainForm(bool v) { m_showMainForm = v; }
  const std::u16string& Title() const { return m_title; }
  void SetTitle(std::u16string_view title) { m_title = std::u16string(title); }

  // Creates a component owned by the application. `reference` points at the
  // new object already while its constructor runs, so the code it calls can
  // reach it; the first form created becomes the main form.
  template <class T>
  void CreateForm(T*& reference);
  TCustomForm* MainForm() const { return m_mainForm; }

  // The message loop; returns when the main form has closed (or Terminate),
  // then frees the forms the application owns.
  void Run();
  void Terminate();
  bool Terminated() const { return m_terminated; }
  // Handles one message, or runs the idle step (and waits) when there is none.
  void HandleMessage();
  // Handles every message that is waiting, then returns.
  void ProcessMessages();

  void Minimize();
  void Restore();

  // The standard display of an exception: a message box with its message.
  void ShowException(const Exception& e);
  // Inside a catch block: hands the exception being handled to OnException,
  // or shows it. Exceptions of other kinds become an Exception with their
  // text (or an empty one).
  void HandleException(TObject* sender);

  TMessageEvent OnMessage;
  TIdleEvent OnIdle;
  TExceptionEvent OnException;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool ProcessMessage(win::MSG& msg);
  void Idle();
  void FormCreated(TComponent* component);

  TCustomForm* m_mainForm = nullptr;
  bool m_mainFormOnTaskBar = false;
  bool m_showMainForm = true;
  bool m_terminated = false;
  std::u16string m_title;
};

// The application object of the process.
extern TApplication* Application;

template <class T>
void TApplication::CreateForm(T*& reference) {
  void* memory = ::operator new(sizeof(T));
  reference = static_cast<T*>(memory);
  try {
    new (memory) T(this);
  } catch (...) {
    ::operator delete(memory);
    reference = nullptr;
    throw;
  }
  FormCreated(reference);
}

}  // namespace vcl
