/*
 * Checks how a borderless form takes its shape from an image and how it is dragged by that image,
 * all against a headless window system. The fixture builds a form with a picture, a test attaches
 * a maker or a drag delegate to them, and much of the outcome is read back from the window itself:
 * its rectangle, extended style and layer mode. Small helpers hook into the mouse handler and the
 * window procedure to log what passes through. Makers and delegates are locals of the test bodies,
 * so they let go of the form before TearDown frees it.
 */
#include "gui/util/TShapedForm.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/winsys/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vcl::TMouseButton;
using vcl::TShiftState;

// A fresh headless window system per test, with message boxes recorded.
class ShapedFormTest : public ::testing::Test {
 protected:
  struct Box {
    std::u16string text;
    std::u16string caption;
  };

  void SetUp() override {
    win::headless::Reset();
    win::SetMessageBoxHook([this](win::HWND, std::u16string_view text, std::u16string_view caption, win::UINT) {
      // The views are copied into owned strings because the boxes are looked at after the hook has
      // returned. IDOK answers the box at once, so no test waits for a user.
      boxes.push_back({std::u16string(text), std::u16string(caption)});
      return win::IDOK;
    });
  }
  void TearDown() override {
    // The forms go first, while the window system that holds their windows is still in place. The
    // hook captures this, so it has to be cleared before the fixture is destroyed.
    for (vcl::TComponent* c : m_owned) c->Free();
    win::SetMessageBoxHook(nullptr);
    win::headless::Reset();
  }

  // A borderless, unscaled form at (100, 80) with an image of w x h showing a
  // picture whose bottom-left pixel is `corner`.
  vcl::TForm* MakeForm(int w = 60, int h = 30, win::COLORREF corner = win::RGB(255, 0, 255)) {
    auto* form = new vcl::TForm(nullptr);
    // Registered right after creation, so the form is freed even when a failed assertion ends the
    // test early.
    m_owned.push_back(form);
    form->SetName(u"ShapeForm");
    form->SetBorderStyle(vcl::bsNone);
    form->SetScaled(false);
    // The starting size of 20 x 20 differs from the default picture of 60 x 30, so a form that
    // ends up with the picture's size must have been fitted to it.
    form->SetBounds(100, 80, 20, 20);
    // The form owns the image, so freeing the form frees both. Each call overwrites the member,
    // which then refers to the newest form's image.
    image = new vcl::TImage(form);
    image->SetParent(form);
    vcl::TBitmap* bmp = image->Picture()->Bitmap();
    bmp->SetPixelFormat(vcl::pf32bit);
    bmp->SetSize(w, h);
    bmp->Canvas()->Brush()->SetColor(win::RGB(10, 20, 30));
    bmp->Canvas()->FillRect(vcl::TRect(0, 0, w, h));
    // Set after the fill, which would otherwise paint over it. Rows count from the top, so the
    // corner of a 60 x 30 picture is pixel (0, 29).
    bmp->Canvas()->SetPixel(0, h - 1, corner);
    return form;
  }

  // Asks the window rather than the form object, so a move made by the window system is seen. The
  // result is in screen coordinates.
  static win::POINT TopLeft(vcl::TForm* form) {
    win::RECT r;
    win::GetWindowRect(form->Handle(), &r);
    return {r.left, r.top};
  }

  vcl::TImage* image = nullptr;
  std::vector<Box> boxes;

 private:
  // Holds only the forms. Images and panels are owned by their form and must not be added, or they
  // would be freed twice.
  std::vector<vcl::TComponent*> m_owned;
};

// Counts how often the shape is applied.
class CountingMaker : public gs::TPerPixelLayeredFormMaker {
 public:
  // Counts first and then does the real work, so the form is shaped just as with the plain maker.
  // The override also sees the calls the maker makes itself, which is how a setter's effect is
  // noticed.
  void ApplyToForm(vcl::TForm* form, vcl::TImage* img) override {
    ++applies;
    TPerPixelLayeredFormMaker::ApplyToForm(form, img);
  }
  int applies = 0;
};

// Records the presses that reach a control's previous OnMouseDown handler,
// with the form's position at that moment.
struct PressLog {
  // The form may be left null only where no press reaches the handler, because OnMouseDown asks it
  // for its window.
  explicit PressLog(vcl::TForm* f = nullptr) : form(f) {}
  struct Press {
    TMouseButton button;
    win::POINT formAt;
  };
  vcl::TForm* form;
  std::vector<Press> presses;
  void OnMouseDown(vcl::TObject*, TMouseButton button, TShiftState, int, int) {
    win::RECT r;
    win::GetWindowRect(form->Handle(), &r);
    presses.push_back({button, {r.left, r.top}});
  }
  vcl::TMouseEvent Handler() { return vcl::Bind<&PressLog::OnMouseDown>(this); }
};

// Counts the caption presses a form's window procedure receives.
struct CaptionPressCounter {
  // Puts itself in front of the window procedure found at construction and passes each message on
  // to it. The destructor writes the saved procedure back, so hooks on the same form have to be
  // removed in the reverse order of their arrival, and the counter has to go before the form does.
  explicit CaptionPressCounter(vcl::TForm* f) : form(f), saved(f->WindowProc) {
    form->WindowProc = vcl::Bind<&CaptionPressCounter::Proc>(this);
  }
  ~CaptionPressCounter() { form->WindowProc = saved; }
  void Proc(vcl::TMessage& m) {
    // A caption press makes a window start moving as though its title bar had been grabbed, which
    // also works for a form that has none.
    if (m.Msg == win::WM_NCLBUTTONDOWN && m.WParam == win::WPARAM(win::HTCAPTION)) ++count;
    saved(m);
  }
  vcl::TForm* form;
  vcl::TWndMethod saved;
  int count = 0;
};

int VirtualKey(TMouseButton button) {
  // Anything other than left or right counts as the middle button.
  return button == vcl::mbLeft ? win::VK_LBUTTON : button == vcl::mbRight ? win::VK_RBUTTON : win::VK_MBUTTON;
}

// Presses `button` at screen point p; during a move loop the pointer travels
// by (dx, dy) before the button is released.
void PressAndDrag(win::POINT p, TMouseButton button, int dx, int dy) {
  win::headless::MovePointer(p.x, p.y);
  // The steps are queued before the press because the press may run a whole move loop before it
  // returns, and the loop needs them to move and to end. They capture by value, so they don't
  // depend on this call's parameters.
  win::headless::QueueStep([=] { win::headless::MovePointer(p.x + dx, p.y + dy); });
  win::headless::QueueStep([=] { win::headless::ReleaseButton(VirtualKey(button)); });
  win::headless::PressButton(VirtualKey(button));
  win::headless::ReleaseButton(VirtualKey(button));  // no-op when a step already released it
  win::headless::Pump();
}

// ---- attaching ------------------------------------------------------------------------

TEST_F(ShapedFormTest, AttachFitsTheFormToTheImageAndKeysItOnTheCornerColour) {
  vcl::TForm* form = MakeForm(60, 30, win::RGB(255, 0, 255));
  form->Show();
  gs::TPerPixelLayeredFormMaker maker;
  ASSERT_TRUE(maker.Attach(image));
  EXPECT_TRUE(maker.IsAttached());
  EXPECT_EQ(maker.GetForm(), form);
  EXPECT_EQ(maker.GetImage(), image);

  EXPECT_TRUE(image->AutoSize());
  EXPECT_EQ(form->ClientWidth(), 60);
  EXPECT_EQ(form->ClientHeight(), 30);
  EXPECT_TRUE(form->ControlStyle().Contains(vcl::csOpaque));
  EXPECT_EQ(image->Picture()->Bitmap()->PixelFormat(), vcl::pf32bit);
  EXPECT_EQ(maker.GetTransparentColor(), win::RGB(255, 0, 255));
  EXPECT_EQ(form->Color(), win::RGB(255, 0, 255));
  EXPECT_TRUE(boxes.empty());

  // Colour-key mode is on from the start: the form is a colour-keyed layer of
  // the image's size, where it was.
  const win::TopLevelView view = win::DescribeTopLevel(form->Handle());
  EXPECT_EQ(view.mode, win::TopLevelView::Mode::ColorKey);
  EXPECT_EQ(view.key, win::RGB(255, 0, 255));
  // The origin stays at (100, 80), so the far corner is (100 + 60, 80 + 30).
  EXPECT_EQ(view.rect, (win::RECT{100, 80, 160, 110}));
  EXPECT_TRUE(win::GetWindowLong(form->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
}

TEST_F(ShapedFormTest, AttachFindsTheFormThroughIntermediateParents) {
  vcl::TForm* form = MakeForm();
  auto* panel = new vcl::TCustomControl(form);
  panel->SetParent(form);
  // Puts the form two steps up the parent chain, so looking at the image's direct parent alone
  // would not find it.
  image->SetParent(panel);
  gs::TPerPixelLayeredFormMaker maker;
  ASSERT_TRUE(maker.Attach(image));
  EXPECT_EQ(maker.GetForm(), form);
}

TEST_F(ShapedFormTest, AttachWithoutImageOrFormFails) {
  gs::TPerPixelLayeredFormMaker maker;
  EXPECT_FALSE(maker.Attach(nullptr));
  vcl::TForm* form = MakeForm();
  // The form still owns the image here, so the failure shows that the search goes by parent and
  // not by owner.
  image->SetParent(nullptr);
  EXPECT_FALSE(maker.Attach(image));
  // A windowed control that is not on a form does not count either.
  auto* orphanParent = new vcl::TCustomControl(form);
  image->SetParent(orphanParent);
  EXPECT_FALSE(maker.Attach(image));
  EXPECT_FALSE(maker.IsAttached());
  EXPECT_EQ(maker.GetForm(), nullptr);
  EXPECT_EQ(maker.GetImage(), nullptr);
  // Still unattached: a later attach to a placed image works.
  image->SetParent(form);
  EXPECT_TRUE(maker.Attach(image));
}

TEST_F(ShapedFormTest, AFormWithABorderIsReportedAndStillShaped) {
  vcl::TForm* form = MakeForm();
  form->SetBorderStyle(vcl::bsSingle);
  gs::TPerPixelLayeredFormMaker maker;
  ASSERT_TRUE(maker.Attach(image));
  // The border brings up one box, captioned with the form's name, and Attach carries on after it.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"BorderStyle is not set to bsNone");
  EXPECT_EQ(boxes[0].caption, u"ShapeForm");
  EXPECT_EQ(win::DescribeTopLevel(form->Handle()).mode, win::TopLevelView::Mode::ColorKey);
}

using ShapedFormDeathTest = ShapedFormTest;

// The alias gives the suite a name ending in DeathTest, which googletest runs ahead of the other
// suites.
TEST_F(ShapedFormDeathTest, AttachingTwiceStopsTheProgram) {
  MakeForm();
  gs::TPerPixelLayeredFormMaker maker;
  ASSERT_TRUE(maker.Attach(image));
  EXPECT_DEATH(maker.Attach(image), "!IsAttached\\(\\)");
}

TEST_F(ShapedFormDeathTest, AScaledFormStopsTheProgramAfterTheBox) {
  vcl::TForm* form = MakeForm();
  form->SetScaled(true);
  gs::TPerPixelLayeredFormMaker maker;
  win::SetMessageBoxHook(nullptr);  // the box goes to standard error, where the death test reads it
  // The middle of the pattern also matches line breaks, so it requires the box text first and the
  // failed condition somewhere after it.
  EXPECT_DEATH(maker.Attach(image), "Scaled is not set to false(.|\n)*m_form->Scaled == false");
}

TEST_F(ShapedFormTest, TheFormIgnoresBackgroundErasingWhileAttached) {
  vcl::TForm* form = MakeForm();
  const vcl::TWndMethod original = form->WindowProc;
  {
    gs::TPerPixelLayeredFormMaker maker;
    ASSERT_TRUE(maker.Attach(image));
    EXPECT_FALSE(form->WindowProc == original);
    const win::HDC dc = win::GetDC(form->Handle());
    // A result of 1 tells the system that the background has been dealt with, so nothing more is
    // erased.
    EXPECT_EQ(win::SendMessageW(form->Handle(), win::WM_ERASEBKGND, dc.Id(), 0), 1);
    win::ReleaseDC(form->Handle(), dc);
    // Other messages still reach the form.
    EXPECT_EQ(form->Perform(win::WM_NCHITTEST, 0, win::MAKELPARAM(110, 90)), win::HTCLIENT);
  }
  // The maker gives the form its window procedure back when it goes.
  EXPECT_TRUE(form->WindowProc == original);
}

// ---- settings -------------------------------------------------------------------------

TEST_F(ShapedFormTest, SettingsApplyOnlyWhenTheyChange) {
  // Each row pairs a setter call that repeats the value in force after attaching with one that
  // changes it.
  struct Case {
    const char* name;
    void (*setSame)(gs::TPerPixelLayeredFormMaker&);
    void (*setNew)(gs::TPerPixelLayeredFormMaker&);
  };
  const Case cases[] = {
      {"colour key", [](auto& m) { m.SetColorKeyEnabled(true); }, [](auto& m) { m.SetColorKeyEnabled(false); }},
      {"click-through", [](auto& m) { m.SetClickThrough(false); }, [](auto& m) { m.SetClickThrough(true); }},
      {"constant opacity", [](auto& m) { m.SetConstantAlphaEnabled(false); },
       [](auto& m) { m.SetConstantAlphaEnabled(true); }},
      {"constant alpha", [](auto& m) { m.SetConstantAlpha(255); }, [](auto& m) { m.SetConstantAlpha(90); }},
      {"per-pixel alpha", [](auto& m) { m.SetPerPixelAlphaEnabled(false); },
       [](auto& m) { m.SetPerPixelAlphaEnabled(true); }},
      {"transparent colour", [](auto& m) { m.SetTransparentColor(win::RGB(255, 0, 255)); },
       [](auto& m) { m.SetTransparentColor(win::RGB(0, 255, 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeForm();
    CountingMaker maker;
    c.setNew(maker);  // not attached: stored only
    EXPECT_EQ(maker.applies, 0);
    // Puts the initial value back, so that Attach starts from it and the next setSame really
    // changes nothing.
    c.setSame(maker);
    ASSERT_TRUE(maker.Attach(image));
    // Attaching shapes the form as well, and those calls must not count towards the setter.
    maker.applies = 0;
    c.setSame(maker);
    EXPECT_EQ(maker.applies, 0);
    c.setNew(maker);
    EXPECT_EQ(maker.applies, 1);
    // The value is already the new one, so the count stays at 1.
    c.setNew(maker);
    EXPECT_EQ(maker.applies, 1);
  }
}

TEST_F(ShapedFormTest, ModeChangesReachTheWindow) {
  vcl::TForm* form = MakeForm();
  form->Show();
  gs::TPerPixelLayeredFormMaker maker;
  ASSERT_TRUE(maker.Attach(image));
  maker.SetConstantAlpha(90);
  maker.SetConstantAlphaEnabled(true);
  win::TopLevelView view = win::DescribeTopLevel(form->Handle());
  // Colour keying is still switched on at this point, yet constant opacity decides the mode.
  EXPECT_EQ(view.mode, win::TopLevelView::Mode::PerPixelAlpha);
  EXPECT_EQ(view.constantAlpha, 90);
  maker.SetClickThrough(true);
  EXPECT_TRUE(win::GetWindowLong(form->Handle(), win::GWL_EXSTYLE) & win::WS_EX_TRANSPARENT);
  maker.SetConstantAlphaEnabled(false);
  maker.SetColorKeyEnabled(false);
  // Nothing left to layer with: normal painting, click-through kept.
  const auto ex = win::DWORD(win::GetWindowLong(form->Handle(), win::GWL_EXSTYLE));
  EXPECT_FALSE(ex & win::WS_EX_LAYERED);
  EXPECT_TRUE(ex & win::WS_EX_TRANSPARENT);
  maker.RestoreForm(form);
  EXPECT_FALSE(win::GetWindowLong(form->Handle(), win::GWL_EXSTYLE) & win::WS_EX_TRANSPARENT);
}

TEST_F(ShapedFormTest, RefreshFollowsANewPicture) {
  vcl::TForm* form = MakeForm(60, 30);
  form->Show();
  gs::TPerPixelLayeredFormMaker maker;
  ASSERT_TRUE(maker.Attach(image));
  image->Picture()->Bitmap()->SetSize(80, 45);
  maker.Refresh();
  EXPECT_EQ(form->ClientWidth(), 80);
  EXPECT_EQ(form->ClientHeight(), 45);
  // The origin is kept and only the size follows: 100 + 80 and 80 + 45.
  EXPECT_EQ(win::DescribeTopLevel(form->Handle()).rect, (win::RECT{100, 80, 180, 125}));
}

// ---- dragging -------------------------------------------------------------------------

TEST_F(ShapedFormTest, DragDelegateMovesOnLeftPressAndChainsEveryPress) {
  struct Case {
    TMouseButton button;
    bool moves;
  };
  const Case cases[] = {{vcl::mbLeft, true}, {vcl::mbRight, false}, {vcl::mbMiddle, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.button));
    vcl::TForm* form = MakeForm();
    form->Show();
    PressLog log(form);
    image->OnMouseDown = log.Handler();
    // Declared before the delegate and so destroyed after it, with the form still alive.
    CaptionPressCounter captionPresses(form);
    gs::TNormalDrag drag;
    drag.Attach(form, image);
    const win::POINT start = TopLeft(form);

    PressAndDrag({start.x + 10, start.y + 10}, c.button, 30, 20);

    EXPECT_EQ(captionPresses.count, c.moves ? 1 : 0);
    // The form starts at (100, 80), so a left drag by (30, 20) ends at (130, 100), while the other
    // buttons leave it in place.
    const win::POINT expected = c.moves ? win::POINT{start.x + 30, start.y + 20} : start;
    EXPECT_EQ(TopLeft(form), expected);
    // The previous handler ran once, after the move had ended.
    ASSERT_EQ(log.presses.size(), 1u);
    EXPECT_EQ(log.presses[0].button, c.button);
    EXPECT_EQ(log.presses[0].formAt, expected);
    // The next case makes its form at the same starting place, and a visible leftover could lie
    // under the pointer.
    form->Hide();
  }
}

TEST_F(ShapedFormTest, DragWithoutPreviousHandlerOnlyMoves) {
  vcl::TForm* form = MakeForm();
  form->Show();
  gs::TNormalDrag drag;
  drag.Attach(form, image);
  const win::POINT start = TopLeft(form);
  // With no handler to chain to, the press must still be survived after the move, which ends at
  // (60, 87).
  PressAndDrag({start.x + 5, start.y + 5}, vcl::mbLeft, -40, 7);
  EXPECT_EQ(TopLeft(form), (win::POINT{start.x - 40, start.y + 7}));
}

TEST_F(ShapedFormTest, DetachRestoresTheHandlerOfHookTime) {
  vcl::TForm* form = MakeForm();
  PressLog first(form), meanwhile(form);
  image->OnMouseDown = first.Handler();
  gs::TNormalDrag drag;
  drag.Attach(form, image);
  EXPECT_TRUE(drag.IsAttached());
  EXPECT_FALSE(image->OnMouseDown == first.Handler());
  // Detach writes back what it saved when attaching, whatever is there by then, so this handler is
  // dropped.
  image->OnMouseDown = meanwhile.Handler();  // someone else hooks in meanwhile
  drag.Detach();
  EXPECT_FALSE(drag.IsAttached());
  EXPECT_TRUE(image->OnMouseDown == first.Handler());
  drag.Detach();  // detached already: nothing
  EXPECT_TRUE(image->OnMouseDown == first.Handler());

  // An empty handler comes back empty.
  image->OnMouseDown = nullptr;
  drag.Attach(form, image);
  drag.Detach();
  EXPECT_FALSE(image->OnMouseDown);
}

TEST_F(ShapedFormTest, ReattachingToAnotherControlWatchesOnlyThatOne) {
  vcl::TForm* form = MakeForm();
  form->Show();
  vcl::TImage* firstImage = image;
  auto* second = new vcl::TImage(form);
  second->SetParent(form);
  second->SetBounds(0, 40, 20, 20);
  PressLog log(form);
  firstImage->OnMouseDown = log.Handler();

  gs::TNormalDrag drag;
  drag.Attach(form, firstImage);
  drag.Detach();
  drag.Attach(form, second);
  EXPECT_TRUE(firstImage->OnMouseDown == log.Handler());
  EXPECT_FALSE(second->OnMouseDown == vcl::TMouseEvent());
  {
    gs::TNormalDrag other;
    // Two delegates may be attached at once as long as they watch different controls.
    other.Attach(form, firstImage);
  }  // destroyed while attached: the handler goes back
  EXPECT_TRUE(firstImage->OnMouseDown == log.Handler());
}

TEST_F(ShapedFormDeathTest, AttachingADelegateTwiceStopsTheProgram) {
  vcl::TForm* form = MakeForm();
  gs::TNormalDrag drag;
  drag.Attach(form, image);
  EXPECT_DEATH(drag.Attach(form, image), "!IsAttached\\(\\)");
}

TEST_F(ShapedFormTest, DraggableMakerMovesTheFormAndHandsTheHandlerBack) {
  vcl::TForm* form = MakeForm();
  form->Show();
  PressLog log(form);
  image->OnMouseDown = log.Handler();
  gs::TPerPixelLayeredFormMaker maker;
  ASSERT_TRUE(maker.IsDraggable());
  ASSERT_TRUE(maker.Attach(image));
  const win::POINT start = TopLeft(form);
  PressAndDrag({start.x + 10, start.y + 10}, vcl::mbLeft, 25, -15);
  EXPECT_EQ(TopLeft(form), (win::POINT{start.x + 25, start.y - 15}));
  EXPECT_EQ(log.presses.size(), 1u);

  // Works while attached: the image's own handler is back at once, and the next press leaves the
  // form where the first drag put it, at (125, 65).
  maker.SetDraggable(false);
  EXPECT_TRUE(image->OnMouseDown == log.Handler());
  const win::POINT before = TopLeft(form);
  PressAndDrag({before.x + 10, before.y + 10}, vcl::mbLeft, 25, -15);
  EXPECT_EQ(TopLeft(form), before);

  maker.SetDraggable(true);  // the same delegate comes back
  EXPECT_FALSE(image->OnMouseDown == log.Handler());
}

TEST_F(ShapedFormTest, NonDraggableMakerLeavesTheImageAlone) {
  MakeForm();
  // No form is needed, because the test only compares handlers and never presses a button.
  PressLog log;
  image->OnMouseDown = log.Handler();
  gs::TPerPixelLayeredFormMaker maker;
  maker.SetDraggable(false);
  ASSERT_TRUE(maker.Attach(image));
  EXPECT_TRUE(image->OnMouseDown == log.Handler());
}

}  // namespace
