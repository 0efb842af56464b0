/*
 * Runs a program's message loop and keeps track of its main form. Run shows that form, then takes
 * one message at a time and goes idle when the queue is empty, until WM_QUIT sets m_terminated.
 * Exceptions that escape a handler are reported, and the loop goes on. The first form passed to
 * FormCreated becomes the main form, and Notification forgets it when it is removed.
 */
#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Forms.h"

#include <exception>

namespace vcl {

using namespace win;

namespace {

// The program file's name without folder and extension.
std::u16string ProgramTitle() {
  const std::u16string path = ProgramFilePath();
  std::u16string_view p(path);
  p.remove_prefix(FolderOf(p).size());
  const std::size_t dot = p.find_last_of(u'.');
  // Only the last extension goes, so "my.tool.exe" gives "my.tool"; a name that starts with its
  // only dot stays whole.
  if (dot != std::u16string_view::npos && dot > 0) p = p.substr(0, dot);
  return std::u16string(p);
}

}  // namespace

// Built during static initialisation, so static initialisers in other source files cannot count on
// it being set yet.
TApplication* Application = new TApplication(nullptr);

TApplication::TApplication(TComponent* owner) : TComponent(owner), m_title(ProgramTitle()) {}

// Destroying the components here, and not in the base destructor, lets any notifications they
// cause still reach this class's override.
TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Initialize() {}

void TApplication::FormCreated(TComponent* component) {
  auto* form = dynamic_cast<TCustomForm*>(component);
  if (!form) return;
  // Set before AfterConstruction, so code run from there already finds the main form in place.
  if (!m_mainForm) m_mainForm = form;
  form->AfterConstruction();
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == m_mainForm) m_mainForm = nullptr;
}

// ---- the loop ---------------------------------------------------------------

void TApplication::Run() {
  if (m_mainForm && m_showMainForm) m_mainForm->Show();
  while (!m_terminated) {
    try {
      HandleMessage();
    } catch (...) {
      // Caught inside the loop, so one failing handler does not end the program.
      HandleException(this);
    }
  }
  // The program is ending: its forms go now, while the window system still
  // serves them, so their OnDestroy handlers run.
  DestroyComponents();
}

// Only posts the request: the loop stops once ProcessMessage takes WM_QUIT from the queue.
void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleMessage() {
  MSG msg{};
  if (!ProcessMessage(msg)) Idle();
}

// Empties the queue without idling or waiting. A WM_QUIT met here is remembered in m_terminated,
// so Run still ends once the caller returns.
void TApplication::ProcessMessages() {
  MSG msg{};
  while (ProcessMessage(msg)) {
  }
}

bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    m_terminated = true;
    return true;
  }
  bool handled = false;
  // A handler that sets handled keeps the message from being translated and dispatched. WM_QUIT
  // does not get this far.
  if (OnMessage) OnMessage(msg, handled);
  if (!handled) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void TApplication::Idle() {
  // An OnIdle handler that sets done to false is called again as soon as the queue is empty.
  // Otherwise WaitMessage blocks until something arrives, which keeps the loop from spinning.
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  FreeControlCanvasDCs();
  if (done) WaitMessage();
}

// ---- main form state --------------------------------------------------------

void TApplication::Minimize() {
  if (m_mainForm && m_mainForm->HandleAllocated()) ShowWindow(m_mainForm->Handle(), SW_MINIMIZE);
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  // Only a minimised window is restored, since SW_RESTORE would also shrink a maximised one. The
  // event fires either way.
  if (m_mainForm && m_mainForm->HandleAllocated() && IsIconic(m_mainForm->Handle()))
    ShowWindow(m_mainForm->Handle(), SW_RESTORE);
  if (OnRestore) OnRestore(this);
}

// ---- exceptions -------------------------------------------------------------

void TApplication::ShowException(const Exception& e) {
  std::u16string text = FromUtf8(e.Message());
  HWND owner = m_mainForm && m_mainForm->HandleAllocated() ? m_mainForm->Handle() : 0;
  MessageBoxW(owner, text.c_str(), m_title.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::HandleException(TObject* sender) {
  // A bare throw with no exception in flight would end the program, hence this test.
  if (!std::current_exception()) return;
  auto report = [&](const Exception& e) {
    if (OnException)
      OnException(sender, e);
    else
      ShowException(e);
  };
  try {
    // Rethrows the current exception to sort it by type. Foreign types are wrapped, so OnException
    // and ShowException deal with Exception alone.
    throw;
  } catch (const Exception& e) {
    report(e);
  } catch (const std::exception& e) {
    report(Exception(e.what()));
  } catch (...) {
    report(Exception(""));
  }
}

}  // namespace vcl
