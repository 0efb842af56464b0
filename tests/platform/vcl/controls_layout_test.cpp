// Geometry: alignment, automatic size through CanAutoSize, where an image
// puts its picture, and what goes with a parent or an owner.
#include "controls_fixture.h"
#include "platform/vcl/ExtCtrls.h"

namespace controls_test {
namespace {

class Box : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
};

class LayoutTest : public ControlsTest {};

TEST_F(LayoutTest, AlignedChildrenShareTheClientArea) {
  auto* form = NewForm(0, 0, 200, 100);
  auto make = [&](TAlign a, int w, int h) {
    auto* c = new Box(form);
    c->SetBounds(0, 0, w, h);
    c->SetAlign(a);
    c->SetParent(form);
    return c;
  };
  TControl* top = make(alTop, 10, 10);
  TControl* bottom = make(alBottom, 10, 20);
  TControl* left = make(alLeft, 30, 10);
  TControl* right = make(alRight, 40, 10);
  TControl* client = make(alClient, 1, 1);
  TControl* free = make(alNone, 5, 5);
  free->SetBounds(7, 8, 5, 5);
  auto expect = [&](const char* when, int w, int h, bool topShown) {
    int t = topShown ? 10 : 0;
    EXPECT_EQ(top->BoundsRect(), TRect(0, 0, w, 10)) << when;
    EXPECT_EQ(bottom->BoundsRect(), TRect(0, h - 20, w, h)) << when;
    EXPECT_EQ(left->BoundsRect(), TRect(0, t, 30, h - 20)) << when;
    EXPECT_EQ(right->BoundsRect(), TRect(w - 40, t, w, h - 20)) << when;
    EXPECT_EQ(client->BoundsRect(), TRect(30, t, w - 40, h - 20)) << when;
    EXPECT_EQ(free->BoundsRect(), TRect(7, 8, 12, 13)) << when;
  };
  expect("built", 200, 100, true);
  form->SetBounds(0, 0, 300, 150);
  expect("form resized", 300, 150, true);
  top->Hide();
  expect("top hidden", 300, 150, false);
  top->Show();
  // A second top control goes below the first one.
  TControl* top2 = make(alTop, 10, 5);
  top2->SetTop(50);
  form->Realign();
  EXPECT_EQ(top2->BoundsRect(), TRect(0, 10, 300, 15));
  EXPECT_EQ(client->Top(), 15);
}

// A control whose automatic size is a fixed "content" size.
class Sized : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  int contentW = 0, contentH = 0;
  bool answer = true;

 protected:
  bool CanAutoSize(int& w, int& h) override {
    if (!answer) return false;
    w = contentW;
    h = contentH;
    return true;
  }
};

TEST_F(LayoutTest, AutoSizeAsksCanAutoSize) {
  auto* form = NewForm(0, 0, 200, 100);
  auto* c = new Sized(form);
  c->SetParent(form);
  c->SetBounds(5, 5, 50, 50);
  c->contentW = 20;
  c->contentH = 18;
  EXPECT_EQ(c->BoundsRect(), TRect(5, 5, 55, 55));  // AutoSize is off
  c->SetAutoSize(true);
  EXPECT_EQ(c->BoundsRect(), TRect(5, 5, 25, 23));
  c->SetWidth(80);  // an automatic size wins over a written one
  EXPECT_EQ(c->Width(), 20);
  c->SetLeft(9);  // moving is free
  EXPECT_EQ(c->BoundsRect(), TRect(9, 5, 29, 23));
  c->answer = false;  // a control that declines keeps what it is given
  c->SetBounds(9, 5, 70, 60);
  EXPECT_EQ(c->BoundsRect(), TRect(9, 5, 79, 65));
}

TEST_F(LayoutTest, ImageAutoSizeFollowsThePictureAlongItsFreeSides) {
  struct Case {
    TAlign align;
    TRect expected;  // form client 200 x 100; picture 120 x 40
  };
  const Case cases[] = {
      {alNone, TRect(3, 4, 123, 44)},  {alTop, TRect(0, 0, 200, 40)},     {alBottom, TRect(0, 60, 200, 100)},
      {alLeft, TRect(0, 0, 120, 100)}, {alRight, TRect(80, 0, 200, 100)}, {alClient, TRect(0, 0, 200, 100)},
  };
  for (const Case& c : cases) {
    auto* form = NewForm(0, 0, 200, 100);
    auto* image = new TImage(form);
    image->SetParent(form);
    image->SetBounds(3, 4, 50, 50);
    image->SetAlign(c.align);
    image->SetAutoSize(true);
    image->Picture()->Bitmap()->SetSize(120, 40);
    EXPECT_EQ(image->BoundsRect(), c.expected) << int(c.align);
    form->Free();
  }
}

TEST_F(LayoutTest, ImageAutoSizeWithAnEmptyPicture) {
  auto* form = NewForm(0, 0, 200, 100);
  auto* image = new TImage(form);
  image->SetParent(form);
  image->SetBounds(3, 4, 50, 50);
  // A new empty picture leaves the size alone ...
  image->SetAutoSize(false);
  image->Picture()->Assign(nullptr);
  EXPECT_EQ(image->Width(), 50);
  // ... in a designer automatic size keeps an empty image visible; at run
  // time it takes the picture's size, 0 x 0.
  image->SetDesigning(true);
  image->SetAutoSize(true);
  EXPECT_EQ(image->BoundsRect(), TRect(3, 4, 53, 54));
  image->SetAutoSize(false);
  image->SetDesigning(false);
  image->SetAutoSize(true);
  EXPECT_EQ(image->BoundsRect(), TRect(3, 4, 3, 4));
}

TEST_F(LayoutTest, ImageDestinationRectangle) {
  struct Case {
    const char* name;
    int pw, ph;
    bool stretch, center, proportional;
    TRect expected;  // client 100 x 50
  };
  const Case cases[] = {
      {"plain", 20, 10, false, false, false, TRect(0, 0, 20, 10)},
      {"centred", 20, 10, false, true, false, TRect(40, 20, 60, 30)},
      {"stretched", 20, 10, true, false, false, TRect(0, 0, 100, 50)},
      {"proportional, small picture stays", 20, 10, false, false, true, TRect(0, 0, 20, 10)},
      {"proportional, wide picture", 200, 50, false, false, true, TRect(0, 0, 100, 25)},
      {"proportional, tall picture", 40, 100, false, false, true, TRect(0, 0, 20, 50)},
      {"proportional and centred", 200, 50, false, true, true, TRect(0, 12, 100, 37)},
      {"stretched and proportional, small picture grows", 20, 20, true, false, true, TRect(0, 0, 50, 50)},
  };
  auto* form = NewForm(0, 0, 200, 100);
  for (const Case& c : cases) {
    auto* image = new TImage(form);
    image->SetParent(form);
    image->SetBounds(0, 0, 100, 50);
    image->Picture()->Bitmap()->SetSize(c.pw, c.ph);
    image->SetStretch(c.stretch);
    image->SetCenter(c.center);
    image->SetProportional(c.proportional);
    EXPECT_EQ(image->DestRect(), c.expected) << c.name;
    image->Free();
  }
}

TEST_F(LayoutTest, ChildControlsGoWithTheirParentAndLeaveWithTheirOwner) {
  TComponent keeper(nullptr);
  auto* form = NewForm(0, 0, 200, 100);
  auto* ownedElsewhere = new TCustomControl(&keeper);
  ownedElsewhere->SetParent(form);
  win::HWND childWindow = ownedElsewhere->Handle();
  auto* graphic = new Box(&keeper);
  graphic->SetParent(form);
  ASSERT_EQ(keeper.ComponentCount(), 2);
  // The owner goes first for one of them: the parent forgets it.
  delete graphic;
  EXPECT_EQ(form->ControlCount(), 1);
  // The parent goes: its remaining child goes with it and leaves its owner.
  form->Free();
  EXPECT_EQ(keeper.ComponentCount(), 0);
  EXPECT_FALSE(win::IsWindow(childWindow));
}

}  // namespace
}  // namespace controls_test
