// Forms and the application object: window parameters, the replaceable
// window procedure, closing, the message loop and modal forms.
#include "controls_fixture.h"

#include <algorithm>
#include <functional>

namespace controls_test {
namespace {

using namespace win;

// A form whose window parameters and message handling a test can shape.
class ProbeForm : public TForm {
 public:
  using TForm::TForm;
  std::string ClassName() const override { return "TProbeForm"; }
  std::function<void(TCreateParams&)> shape;
  std::vector<UINT> userMessages;

  void Dispatch(TMessage& m) override {
    if (m.Msg >= WM_USER && m.Msg < WM_USER + 100) {
      userMessages.push_back(m.Msg);
      m.Result = LRESULT(m.Msg - WM_USER);
      return;
    }
    TForm::Dispatch(m);
  }

 protected:
  void CreateParams(TCreateParams& p) override {
    TForm::CreateParams(p);
    if (shape) shape(p);
  }
};

class FormsTest : public ControlsTest {};

TEST_F(FormsTest, CreateParamsReachTheWindow) {
  Application->SetMainFormOnTaskBar(true);
  ProbeForm* main = nullptr;
  Application->CreateForm(main);
  main->SetBorderStyle(bsNone);
  main->SetCaption(u"Panel");
  main->shape = [](TCreateParams& p) {
    p.ExStyle &= ~WS_EX_APPWINDOW;
    p.ExStyle |= WS_EX_TOOLWINDOW;
  };
  main->SetBounds(40, 30, 200, 100);
  main->Show();
  HWND h = main->Handle();
  // The window class is the form's class name, so other programs find it by class and caption.
  EXPECT_EQ(FindWindowW(u"TProbeForm", u"Panel"), h);
  EXPECT_EQ(GetClassName(h), u"TProbeForm");
  DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
  DWORD ex = DWORD(GetWindowLong(h, GWL_EXSTYLE));
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_FALSE(style & WS_CHILD);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  RECT r{};
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{40, 30, 240, 130}));
  EXPECT_TRUE(IsWindowVisible(h));

  // Without the override the main form is the program's taskbar window; a
  // second form is owned by it. Border styles map to window styles.
  auto* plain = new TForm(Application);
  plain->SetBorderStyle(bsDialog);
  plain->Show();
  EXPECT_EQ(GetWindow(plain->Handle(), GW_OWNER), h);
  EXPECT_TRUE(DWORD(GetWindowLong(plain->Handle(), GWL_STYLE)) & WS_CAPTION);
  plain->SetBorderStyle(bsToolWindow);
  EXPECT_TRUE(DWORD(GetWindowLong(plain->Handle(), GWL_EXSTYLE)) & WS_EX_TOOLWINDOW);
  plain->SetBorderStyle(bsSizeable);
  EXPECT_TRUE(DWORD(GetWindowLong(plain->Handle(), GWL_STYLE)) & WS_MAXIMIZEBOX);
  plain->SetBorderIcons({biSystemMenu, biMinimize});
  DWORD caption = DWORD(GetWindowLong(plain->Handle(), GWL_STYLE));
  EXPECT_TRUE((caption & WS_MINIMIZEBOX) && (caption & WS_SYSMENU) && !(caption & WS_MAXIMIZEBOX));
  plain->SetBorderIcons({});
  EXPECT_FALSE(DWORD(GetWindowLong(plain->Handle(), GWL_STYLE)) & (WS_SYSMENU | WS_MINIMIZEBOX));
}

TEST_F(FormsTest, ChildControlWindowsAreChildrenOfTheFormWindow) {
  auto* form = NewForm(10, 10, 200, 100);
  auto* panel = new TCustomControl(form);
  panel->SetBounds(20, 30, 40, 50);
  panel->SetParent(form);
  HWND h = panel->Handle();
  EXPECT_EQ(GetParent(h), form->Handle());
  EXPECT_TRUE(DWORD(GetWindowLong(h, GWL_STYLE)) & WS_CHILD);
  EXPECT_EQ(FindControl(h), panel);
  RECT r{};
  GetWindowRect(h, &r);
  EXPECT_EQ(r, (RECT{30, 40, 70, 90}));
  // Hiding and disabling reach the window.
  panel->Hide();
  EXPECT_FALSE(IsWindowVisible(h));
  panel->Show();
  panel->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(h));
  // Re-parenting moves the control to the new parent's window.
  auto* other = NewForm(300, 10, 200, 100);
  panel->SetParent(other);
  EXPECT_EQ(GetParent(panel->Handle()), other->Handle());
  EXPECT_FALSE(IsWindow(h));
  // Without a parent the control's window is a hidden top-level window.
  panel->SetParent(nullptr);
  EXPECT_FALSE(IsWindowVisible(panel->Handle()));
  EXPECT_FALSE(GetParent(panel->Handle()));
  panel->Free();
}

TEST_F(FormsTest, WindowMovedByOthersUpdatesTheBounds) {
  // The window system (a drag, a deferred batch) moves the window: the form's
  // bounds follow, and a handler that amends the move is honoured.
  struct FixedSize : TForm {
    using TForm::TForm;
    void Dispatch(TMessage& m) override {
      if (m.Msg == WM_WINDOWPOSCHANGING && !(reinterpret_cast<WINDOWPOS*>(m.LParam)->flags & SWP_NOSIZE)) {
        reinterpret_cast<WINDOWPOS*>(m.LParam)->cx = 120;
        reinterpret_cast<WINDOWPOS*>(m.LParam)->cy = 80;
      }
      TForm::Dispatch(m);
    }
  };
  auto* f = new FixedSize(Application);
  f->SetBorderStyle(bsNone);
  f->Show();
  f->SetBounds(0, 0, 500, 500);
  EXPECT_EQ(f->BoundsRect(), TRect(0, 0, 120, 80));
  HDWP batch = BeginDeferWindowPos(1);
  batch = DeferWindowPos(batch, f->Handle(), 0, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EndDeferWindowPos(batch);
  EXPECT_EQ(f->BoundsRect(), TRect(33, 44, 153, 124));
  f->SetClientWidth(300);
  EXPECT_EQ(f->Width(), 120);
}

TEST_F(FormsTest, WindowProcCanBeReplacedAndChained) {
  auto* form = new ProbeForm(Application);
  form->Show();
  struct Hook {
    TWndMethod saved;
    int erases = 0;
    void Proc(TMessage& m) {
      if (m.Msg == WM_ERASEBKGND) {
        ++erases;
        m.Result = 1;
        return;
      }
      saved(m);
    }
  } hook;
  hook.saved = form->WindowProc;
  form->WindowProc = Bind<&Hook::Proc>(&hook);
  HWND h = form->Handle();
  EXPECT_EQ(SendMessageW(h, WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(hook.erases, 1);
  // Everything else still reaches the form's own handlers, through the window
  // system and through Perform alike.
  EXPECT_EQ(SendMessageW(h, WM_USER + 7, 0, 0), 7);
  EXPECT_EQ(form->Perform(WM_USER + 9, 0, 0), 9);
  EXPECT_EQ(form->userMessages, (std::vector<UINT>{WM_USER + 7, WM_USER + 9}));
  // Putting the saved procedure back ends the hook.
  form->WindowProc = hook.saved;
  SendMessageW(h, WM_ERASEBKGND, 0, 0);
  EXPECT_EQ(hook.erases, 1);
}

struct CloseLog {
  TCloseAction action = caHide;
  bool allow = true;
  std::vector<std::string> lines;
  void OnClose(TObject*, TCloseAction& a) {
    lines.push_back("close");
    a = action;
  }
  void OnQuery(TObject*, bool& can) {
    lines.push_back("query");
    can = allow;
  }
  void OnDestroy(TObject*) { lines.push_back("destroy"); }
  void OnShow(TObject*) { lines.push_back("show"); }
  void OnCreate(TObject*) { lines.push_back("create"); }
};

TEST_F(FormsTest, CloseActions) {
  struct Case {
    bool allow;
    TCloseAction action;
    bool visibleAfter;
    bool freedAfterMessages;
  };
  const Case cases[] = {
      {true, caHide, false, false},
      {true, caNone, true, false},
      {false, caHide, true, false},
      {true, caFree, true, true},
  };
  auto* main = NewForm(0, 0, 50, 50);  // not the main form: no CreateForm was used
  (void)main;
  for (const Case& c : cases) {
    CloseLog log;
    log.action = c.action;
    log.allow = c.allow;
    auto* f = NewForm(10, 10, 100, 100);
    f->OnClose = Bind<&CloseLog::OnClose>(&log);
    f->OnCloseQuery = Bind<&CloseLog::OnQuery>(&log);
    f->OnDestroy = Bind<&CloseLog::OnDestroy>(&log);
    HWND h = f->Handle();
    // The window system's close request goes through the same protocol.
    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(h)) << int(c.action);
    EXPECT_EQ(bool(IsWindowVisible(h)), c.visibleAfter) << int(c.action);
    Application->ProcessMessages();
    EXPECT_EQ(!IsWindow(h), c.freedAfterMessages) << int(c.action);
    std::vector<std::string> expected{"query"};
    if (c.allow) expected.push_back("close");
    if (c.freedAfterMessages) expected.push_back("destroy");
    EXPECT_EQ(log.lines, expected) << int(c.action);
    if (!c.freedAfterMessages) f->Free();
  }
}

TEST_F(FormsTest, RunDispatchesThroughOnMessageAndIdlesUntilTheMainFormCloses) {
  ProbeForm* main = nullptr;
  CloseLog life;
  Application->CreateForm(main);
  ASSERT_EQ(Application->MainForm(), main);
  main->OnDestroy = Bind<&CloseLog::OnDestroy>(&life);
  main->OnShow = Bind<&CloseLog::OnShow>(&life);
  struct Loop {
    ProbeForm* form;
    std::vector<UINT> seen;
    int idles = 0;
    void OnMessage(MSG& msg, bool& handled) {
      if (msg.message >= WM_USER) seen.push_back(msg.message);
      // The hook keeps WM_USER+2 from the form.
      if (msg.message == WM_USER + 2) handled = true;
    }
    void OnIdle(TObject*, bool& done) {
      ++idles;
      // Ask for more idle time twice, then wait for messages.
      done = idles > 2;
    }
  } loop{main, {}, 0};
  Application->OnMessage = Bind<&Loop::OnMessage>(&loop);
  Application->OnIdle = Bind<&Loop::OnIdle>(&loop);
  HWND h = main->Handle();
  PostMessageW(h, WM_USER + 1, 0, 0);
  PostMessageW(h, WM_USER + 2, 0, 0);
  PostMessageW(h, WM_USER + 3, 0, 0);
  int idlesBeforeClose = -1;
  std::vector<UINT> dispatched;
  headless::QueueStep([&] {
    idlesBeforeClose = loop.idles;
    dispatched = main->userMessages;
    PostMessageW(h, WM_CLOSE, 0, 0);
  });
  Application->Run();
  EXPECT_EQ(loop.seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
  EXPECT_EQ(dispatched, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
  // Three idle calls ran before the loop waited (and the step closed the form).
  EXPECT_EQ(idlesBeforeClose, 3);
  EXPECT_EQ(life.lines, (std::vector<std::string>{"show", "destroy"}));
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(FormsTest, ShowMainFormOffLeavesTheMainFormAsItIs) {
  TForm* main = nullptr;
  Application->SetShowMainForm(false);
  Application->CreateForm(main);
  HWND h = main->Handle();
  bool visibleInLoop = true;
  headless::QueueStep([&] {
    visibleInLoop = IsWindowVisible(h);
    PostMessageW(h, WM_CLOSE, 0, 0);
  });
  Application->Run();
  EXPECT_FALSE(visibleInLoop);
}

struct SelfAware : TForm {
  static inline SelfAware** where = nullptr;
  bool sawItself = false;
  int created = 0;
  explicit SelfAware(TComponent* owner) : TForm(owner) {
    sawItself = *where == this;
    OnCreate = Bind<&SelfAware::Created>(this);
  }
  void Created(TObject*) { ++created; }
};

TEST_F(FormsTest, ReferenceIsSetWhileTheFormIsBuilt) {
  SelfAware* form = nullptr;
  SelfAware::where = &form;
  Application->CreateForm(form);
  EXPECT_TRUE(form->sawItself);
  EXPECT_EQ(form->created, 1);  // OnCreate, once the form is built
}

TEST_F(FormsTest, PositionIsAppliedWhenTheFormFirstShows) {
  TForm* main = nullptr;
  Application->CreateForm(main);
  main->SetBounds(100, 50, 400, 300);
  main->Show();
  struct Case {
    TPosition position;
    TRect expected;  // a 200 x 100 form on the 1920 x 1080 screen
  };
  const Case cases[] = {
      {poDesigned, TRect(7, 8, 207, 108)},
      {poScreenCenter, TRect(860, 490, 1060, 590)},
      {poDesktopCenter, TRect(860, 490, 1060, 590)},
      {poMainFormCenter, TRect(200, 150, 400, 250)},
  };
  for (const Case& c : cases) {
    auto* f = new TForm(Application);
    f->SetBounds(7, 8, 200, 100);
    f->SetPosition(c.position);
    f->Show();
    EXPECT_EQ(f->BoundsRect(), c.expected) << int(c.position);
    // Only the first showing places it.
    f->Hide();
    f->SetLeft(3);
    f->Show();
    EXPECT_EQ(f->Left(), 3);
    f->Free();
  }
}

TEST_F(FormsTest, StayOnTopFormsAreTopmostWindows) {
  auto* f = NewForm(0, 0, 50, 50);
  EXPECT_FALSE(DWORD(GetWindowLong(f->Handle(), GWL_EXSTYLE)) & WS_EX_TOPMOST);
  f->SetFormStyle(fsStayOnTop);
  EXPECT_TRUE(DWORD(GetWindowLong(f->Handle(), GWL_EXSTYLE)) & WS_EX_TOPMOST);
  auto* later = NewForm(10, 10, 50, 50);
  (void)later;
  EXPECT_EQ(TopLevelZOrder().front(), f->Handle());
}

TEST_F(FormsTest, ModalResultEndsShowModal) {
  auto* main = NewForm(0, 0, 300, 300);
  auto* dialog = new TForm(Application);
  dialog->SetBounds(50, 50, 100, 80);
  auto* ok = new TCustomControl(dialog);
  ok->SetBounds(10, 10, 40, 20);
  ok->SetParent(dialog);
  struct Button {
    TForm* dialog;
    void Click(TObject*) { dialog->SetModalResult(mrOk); }
  } button{dialog};
  ok->OnClick = Bind<&Button::Click>(&button);
  bool mainDisabledDuring = false;
  headless::QueueStep([&] {
    mainDisabledDuring = !IsWindowEnabled(main->Handle());
    headless::Click(50 + 15, 50 + 15);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_TRUE(mainDisabledDuring);
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(IsWindowVisible(dialog->Handle()));

  // Closing a modal form asks for mrCancel; OnCloseQuery can refuse a result.
  // (The loop waits for messages, so each step posts one after acting.)
  CloseLog refuse;
  refuse.allow = false;
  dialog->OnCloseQuery = Bind<&CloseLog::OnQuery>(&refuse);
  int step = 0;
  headless::QueueStep([&] {
    ++step;
    dialog->Close();  // refused: the loop goes on
    PostMessageW(dialog->Handle(), WM_NULL, 0, 0);
  });
  headless::QueueStep([&] {
    ++step;
    refuse.allow = true;
    dialog->SetModalResult(mrAbort);
    PostMessageW(dialog->Handle(), WM_NULL, 0, 0);
  });
  EXPECT_EQ(dialog->ShowModal(), mrAbort);
  EXPECT_EQ(step, 2);
  EXPECT_THROW(main->ShowModal(), EInvalidOperation);  // already visible
}

// A close that reaches a form disabled by a modal loop (from another
// program, or the window manager) ends the loop first and closes the form
// from the loop around it, after ShowModal has returned to its caller.
TEST_F(FormsTest, CloseOfAFormUnderAModalLoopWaitsForTheLoopToEnd) {
  auto* main = NewForm(0, 0, 300, 300);
  auto* dialog = new TForm(Application);
  dialog->SetBounds(50, 50, 100, 80);
  CloseLog mainLog, dialogLog;
  main->OnClose = Bind<&CloseLog::OnClose>(&mainLog);
  dialog->OnCloseQuery = Bind<&CloseLog::OnQuery>(&dialogLog);

  headless::QueueStep([&] { PostMessageW(main->Handle(), WM_CLOSE, 0, 0); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(dialogLog.lines, std::vector<std::string>{"query"});
  EXPECT_EQ(mainLog.lines, std::vector<std::string>{});  // not yet: the caller of ShowModal runs first
  EXPECT_TRUE(main->Visible());
  headless::Pump();
  EXPECT_EQ(mainLog.lines, std::vector<std::string>{"close"});
  EXPECT_FALSE(main->Visible());

  // A modal form that refuses to close keeps its loop; the close waits until
  // the loop ends otherwise.
  main->Show();
  mainLog.lines.clear();
  dialogLog.allow = false;
  bool pendingWhileRefused = false;
  headless::QueueStep([&] { PostMessageW(main->Handle(), WM_CLOSE, 0, 0); });
  headless::QueueStep([&] {
    pendingWhileRefused = main->ClosePending() && dialog->Modal() && mainLog.lines.empty();
    dialogLog.allow = true;
    dialog->SetModalResult(mrOk);
    PostMessageW(dialog->Handle(), WM_NULL, 0, 0);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_TRUE(pendingWhileRefused);
  headless::Pump();
  EXPECT_EQ(mainLog.lines, std::vector<std::string>{"close"});
  EXPECT_FALSE(main->ClosePending());
}

TEST_F(FormsTest, ModalLoopKeepsTheOtherFormsDisabledBelowItAndWithoutTheFocus) {
  auto* main = NewForm(0, 0, 300, 300);
  auto* dialog = new TForm(Application);
  dialog->SetBounds(50, 50, 100, 80);
  auto* field = new TCustomControl(main);
  field->SetBounds(10, 10, 40, 20);
  field->SetParent(main);
  field->SetFocus();
  bool enabled = true, below = false, focusInDialog = false;
  headless::QueueStep([&] {
    // What a restore of the main form might do while the dialog is up.
    EnableWindow(main->Handle(), TRUE);
    SetWindowPos(main->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::win::SetFocus(main->Handle());
    PostMessageW(main->Handle(), WM_NULL, 0, 0);
  });
  headless::QueueStep([&] {
    enabled = IsWindowEnabled(main->Handle());
    const std::vector<HWND> order = TopLevelZOrder();
    below =
        std::find(order.begin(), order.end(), dialog->Handle()) < std::find(order.begin(), order.end(), main->Handle());
    focusInDialog = GetFocus() == dialog->Handle();
    dialog->SetModalResult(mrOk);
    PostMessageW(dialog->Handle(), WM_NULL, 0, 0);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(below);
  EXPECT_TRUE(focusInDialog);
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_TRUE(field->Focused());  // the keyboard is back where it was
}

TEST_F(FormsTest, ShowExceptionShowsTheMessageUnderTheTitle) {
  std::vector<std::pair<std::u16string, std::u16string>> boxes;
  SetMessageBoxHook([&](HWND, std::u16string_view text, std::u16string_view caption, UINT) {
    boxes.emplace_back(text, caption);
    return IDOK;
  });
  Application->SetTitle(u"Vorlane");
  Application->ShowException(Exception("Cannot open file \"x\"."));
  try {
    throw std::runtime_error("plain");
  } catch (...) {
    Application->HandleException(Application);
  }
  try {
    throw 42;
  } catch (...) {
    Application->HandleException(Application);
  }
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], (std::pair<std::u16string, std::u16string>{u"Cannot open file \"x\".", u"Vorlane"}));
  EXPECT_EQ(boxes[1].first, u"plain");
  EXPECT_EQ(boxes[2].first, u"");
  // With OnException set, the handler gets the exception instead.
  struct Catcher {
    std::string message;
    void On(TObject*, const Exception& e) { message = e.Message(); }
  } catcher;
  Application->OnException = Bind<&Catcher::On>(&catcher);
  try {
    throw EConvertError("bad");
  } catch (...) {
    Application->HandleException(Application);
  }
  EXPECT_EQ(catcher.message, "bad");
  EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(FormsTest, MinimizeAndRestoreActOnTheMainForm) {
  TForm* main = nullptr;
  Application->CreateForm(main);
  main->Show();
  HWND h = main->Handle();
  Application->Minimize();
  EXPECT_TRUE(IsIconic(h));
  EXPECT_FALSE(IsWindowVisible(h));
  Application->Restore();
  EXPECT_FALSE(IsIconic(h));
  EXPECT_TRUE(IsWindowVisible(h));
}

TEST_F(FormsTest, TransparentColorMakesAColourKeyedWindow) {
  auto* f = new TForm(Application);
  f->SetBorderStyle(bsNone);
  f->SetTransparentColorValue(clBtnFace);
  f->SetTransparentColor(true);
  f->SetBounds(0, 0, 40, 30);
  f->Show();
  HWND h = f->Handle();
  EXPECT_TRUE(DWORD(GetWindowLong(h, GWL_EXSTYLE)) & WS_EX_LAYERED);
  TopLevelView view = DescribeTopLevel(h);
  EXPECT_EQ(view.mode, TopLevelView::Mode::ColorKey);
  EXPECT_EQ(view.key, clBtnFace);
  f->SetTransparentColor(false);
  EXPECT_FALSE(DWORD(GetWindowLong(h, GWL_EXSTYLE)) & WS_EX_LAYERED);
}

}  // namespace
}  // namespace controls_test
