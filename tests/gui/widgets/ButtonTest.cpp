// Skinned buttons: the state painted per input, composition over a background
// picture, fallbacks, the alpha hit test, opacity, automatic size, clicks and
// the keyboard (default, cancel and focused buttons, the focus frame).
#include "WidgetsTestUtil.h"

#include "gui/widgets/GsImage.h"
#include "gui/widgets/GsLabel.h"

#include <cstdlib>

namespace gs {
namespace {

using testing::HeadlessFormTest;
using testing::MakeSolid;
using testing::Pixel;
using testing::PixelAt;
using vcl::TBitmap;

constexpr win::COLORREF kBackground = 0x1E8C28;  // r 0x28, g 0x8C, b 0x1E

// Premultiplied source-over of one channel, the platform blend's rule.
int Over(int s, int d, int a, int k = 255) { return (s * k + d * (255 * 255 - a * k) / 255) / 255; }

// Alpha is not compared, so a test that cares about it has to check it separately. The tolerance
// of 1 allows for divisions that round at different steps.
void ExpectNear(Pixel got, Pixel want, int tolerance = 1) {
  EXPECT_LE(std::abs(got.b - want.b), tolerance) << got << " vs " << want;
  EXPECT_LE(std::abs(got.g - want.g), tolerance) << got << " vs " << want;
  EXPECT_LE(std::abs(got.r - want.r), tolerance) << got << " vs " << want;
}

// The colour is given straight, not multiplied by the alpha. MakeSolid stores it premultiplied, so
// red at 128 becomes 128 in the bitmap.
struct StateLook {
  win::COLORREF color;
  win::BYTE alpha;
};
// Each state a different colour and opacity, so a pixel names the state.
constexpr StateLook kLooks[4] = {
    {0x0000FF, 128},  // Raised: red, half
    {0x00FF00, 255},  // Sunken: green, opaque
    {0xFF0000, 64},   // Hovered: blue, quarter
    {0x808080, 200},  // Disabled: grey
};

// The state number indexes kLooks, so the table has to keep the order of the bs constants. The
// colour is premultiplied before blending: disabled grey gives 128 * 200 / 255 = 100, and its red
// over the background's 40 comes out as 108.
Pixel Expected(int state) {
  const StateLook& s = kLooks[state];
  const int a = s.alpha;
  const int sb = win::GetBValue(s.color) * a / 255, sg = win::GetGValue(s.color) * a / 255,
            sr = win::GetRValue(s.color) * a / 255;
  return {Over(sb, win::GetBValue(kBackground), a), Over(sg, win::GetGValue(kBackground), a),
          Over(sr, win::GetRValue(kBackground), a), 255};
}

// Sets up one button at (20, 30) on the form with a different picture for each state. Most tests
// drive it with the headless pointer and keyboard, render it and compare a pixel with Expected.
class ButtonTest : public HeadlessFormTest {
 protected:
  void SetUp() override {
    HeadlessFormTest::SetUp();
    MakeSolid(&background, 400, 300, kBackground, 255);
    button = new GsButton(form);
    button->SetParent(form);
    // Only the position is set, because the size comes from the raised picture.
    button->SetLeft(20);
    button->SetTop(30);
    for (int s = 0; s < 4; ++s) {
      TBitmap picture;
      MakeSolid(&picture, 120, 32, kLooks[s].color, kLooks[s].alpha);
      button->Appearance()->SetBitmap(s, &picture);
    }
    button->SetInputBkgnd(&background);
    // Lets pending paints happen now, so they don't mix with what a test records.
    win::headless::Pump();
  }
  // Takes coordinates relative to the button. Values past its 120 x 32 pixels are allowed and put
  // the pointer elsewhere.
  void MoveTo(int x, int y) { win::headless::MovePointer(ScreenX(20 + x), ScreenY(30 + y)); }
  // The button composed over its background, as the control paints it.
  Pixel Rendered(int x, int y) {
    TBitmap g;
    g.SetPixelFormat(vcl::pf32bit);
    button->PaintToBitmap(&g);
    return PixelAt(&g, x, y);
  }

  TBitmap background;
  GsButton* button = nullptr;
};

TEST_F(ButtonTest, FollowsTheSizeOfItsRaisedPicture) {
  EXPECT_EQ(button->Width(), 120);
  EXPECT_EQ(button->Height(), 32);
  TBitmap small;
  MakeSolid(&small, 20, 18, 0, 255);
  button->Appearance()->SetRaised(&small);
  EXPECT_EQ(button->Width(), 20);
  EXPECT_EQ(button->Height(), 18);
}

TEST_F(ButtonTest, StatePaintedPerEnabledOverPressed) {
  struct Case {
    const char* name;
    bool enabled;
    bool over;
    bool pressed;
    int state;
  };
  const Case cases[] = {
      {"idle", true, false, false, bsRaised},        {"hovered", true, true, false, bsHovered},
      {"pressed", true, true, true, bsSunken},       {"pressed and dragged out", true, false, true, bsRaised},
      {"disabled", false, false, false, bsDisabled}, {"disabled under a held button", false, true, true, bsDisabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WdgButton* w = button->ButtonWidget();
    if (c.over || c.pressed) MoveTo(10, 10);
    if (c.pressed) win::headless::PressButton();
    // The press captured the mouse, so moving out alone does not end the hover. The leave message
    // sent next does, and the button then has to look raised although it is still held.
    if (c.pressed && !c.over) MoveTo(300, 10);  // still captured, the widget keeps its hover
    if (c.pressed && !c.over) button->Perform(win::WM_MOUSELEAVE, 0, 0);
    // Disabling comes last, so the final row has a button that was hovered and pressed before it
    // was disabled.
    if (!c.enabled) button->SetEnabled(false);
    // Rendered before State is read, so the number and the pixel describe the same painting.
    const Pixel p = Rendered(5, 5);
    EXPECT_EQ(w->State(), c.state);
    ExpectNear(p, Expected(c.state));
    // Reset for the next case.
    if (c.pressed) win::headless::ReleaseButton();
    button->SetEnabled(true);
    // The far corner lies outside the button, and pumping delivers the leave, so the next case
    // starts without a hover.
    win::headless::MovePointer(ScreenX(390), ScreenY(290));
    win::headless::Pump();
  }
}

TEST_F(ButtonTest, TypicalSequenceRepaintsThroughTheStates) {
  std::vector<int> painted;
  struct Recorder {
    std::vector<int>* out;
    GsButton* b;
    // Notes the state at the moment of painting, not at the moment of input.
    void Paint(vcl::TObject*) { out->push_back(b->ButtonWidget()->State()); }
  } rec{&painted, button};
  button->OnPaint = vcl::Bind<&Recorder::Paint>(&rec);
  MoveTo(10, 10);
  win::headless::Pump();
  win::headless::PressButton();
  win::headless::Pump();
  win::headless::ReleaseButton();
  win::headless::Pump();
  win::headless::MovePointer(ScreenX(390), ScreenY(290));
  win::headless::Pump();
  // Each input that changes the look is followed by a paint in the new state.
  std::vector<int> distinct;
  // Several paints in the same state count as one, since only the order of the looks matters. The
  // first raised paint is missing from the list because SetUp had pumped before the recorder was
  // hooked in.
  for (int s : painted)
    if (distinct.empty() || distinct.back() != s) distinct.push_back(s);
  EXPECT_EQ(distinct, (std::vector<int>{bsHovered, bsSunken, bsHovered, bsRaised}));
}

TEST_F(ButtonTest, RightPressWhileLeftIsHeldShowsHovered) {
  MoveTo(10, 10);
  win::headless::PressButton();
  ASSERT_TRUE(button->ButtonWidget()->Pressed());
  win::headless::PressButton(win::VK_RBUTTON);
  EXPECT_FALSE(button->ButtonWidget()->Pressed());
  // Called for its effect only: the state is read after a new painting.
  Rendered(0, 0);
  EXPECT_EQ(button->ButtonWidget()->State(), bsHovered);
  win::headless::ReleaseButton(win::VK_RBUTTON);
  win::headless::ReleaseButton();
}

TEST_F(ButtonTest, WithOnlyRaisedLoadedEveryStatePaintsRaisedButCaptionsUseTheirEffects) {
  auto* only = new GsButton(form);
  only->SetParent(form);
  only->SetLeft(20);
  only->SetTop(30);
  TBitmap raised;
  MakeSolid(&raised, 120, 32, kLooks[0].color, kLooks[0].alpha);
  only->Appearance()->SetRaised(&raised);
  only->SetInputBkgnd(&background);
  only->SetCaption(u"Go");
  // It covers the fixture's button exactly, so it must be in front to receive the pointer.
  only->BringToFront();
  win::headless::Pump();
  MoveTo(10, 10);
  win::headless::PressButton();
  TBitmap g;
  g.SetPixelFormat(vcl::pf32bit);
  only->PaintToBitmap(&g);
  EXPECT_EQ(only->ButtonWidget()->State(), bsSunken);
  // Pixel (1, 1) lies in the corner, away from the caption, and shows the picture alone. The state
  // stays sunken although the raised picture stands in for it.
  ExpectNear(PixelAt(&g, 1, 1), Expected(bsRaised));
  EXPECT_TRUE(only->TextEffect()->HasEffect(bsSunken));
  win::headless::ReleaseButton();
}

TEST_F(ButtonTest, CaptionIsDrawnOnlyWhenNotEmpty) {
  button->TextEffect()->Raised()->Font()->SetColor(0xFFFFFF);
  button->TextEffect()->Raised()->Font()->SetHeight(20);
  // The plain button has a green of about 69 here, since the half-transparent red lets through 140
  // * 127 / 255. Only the white text can exceed 200.
  const auto countBright = [&] {
    TBitmap g;
    g.SetPixelFormat(vcl::pf32bit);
    button->PaintToBitmap(&g);
    int n = 0;
    for (int y = 0; y < g.Height(); ++y)
      for (int x = 0; x < g.Width(); ++x) n += PixelAt(&g, x, y).g > 200;
    return n;
  };
  EXPECT_EQ(countBright(), 0);
  button->SetCaption(u"");
  EXPECT_EQ(countBright(), 0);
  button->SetCaption(u"HELLO");
  EXPECT_GT(countBright(), 20);
  // The stored state picture is never drawn on.
  EXPECT_EQ(PixelAt(button->Appearance()->Raised(), 60, 16), (Pixel{0, 0, 128, 128}));
}

TEST_F(ButtonTest, AlphaHitTestAtTheLimit) {
  // The widget works without a control or a window here, so positions are simply those of SetLeft
  // and SetTop.
  WdgButton w;
  TBitmap picture;
  MakeSolid(&picture, 4, 1, 0xFFFFFF, 0);
  auto* row = static_cast<win::BYTE*>(picture.ScanLine(0));
  // Pixels take four bytes with alpha last, so bytes 3, 7 and 11 are the alphas of the first three
  // pixels. The fourth keeps 0.
  row[3] = 40;
  row[7] = 41;
  row[11] = 255;
  w.Appearance()->SetRaised(&picture);
  w.SetLeft(10);
  w.SetTop(5);
  // The cases rely on this width: with the left edge at 10 the columns are 10 to 13, and 14 is the
  // first one outside.
  ASSERT_EQ(w.Width(), 4);
  struct Case {
    bool transparentHit;
    int x;
    bool hit;
  };
  const Case cases[] = {
      {false, 10, false},  // alpha 40: not above the limit
      {false, 11, true},   // alpha 41
      {false, 12, true},   // alpha 255
      {false, 13, false},  // alpha 0
      {false, 14, false},  // outside the rectangle
      {true, 13, true},    // transparent pixels hit with TransparentHit
      {true, 14, false},
  };
  for (const Case& c : cases) {
    w.SetTransparentHit(c.transparentHit);
    EXPECT_EQ(w.HitTest(c.x, 5), c.hit) << "x " << c.x << " transparentHit " << c.transparentHit;
  }
  // The limit itself never hits, so at 0 a fully transparent pixel still misses while alpha 40 now
  // counts.
  w.SetHitAlphaLimit(0);
  w.SetTransparentHit(false);
  EXPECT_FALSE(w.HitTest(13, 5));
  EXPECT_TRUE(w.HitTest(10, 5));
}

TEST(ButtonWidget, BlendWidgetImageByTargetFormatAndAlphaFormat) {
  // A half-transparent image pixel over an opaque target pixel.
  const int sr = 200, sa = 128;  // straight red 200 at alpha 128
  // 200 * 128 / 255 gives 100.
  const int pr = sr * sa / 255;  // premultiplied red
  const int dr = 20, dg = 100, db = 60;
  struct Case {
    const char* name;
    vcl::TPixelFormat target;
    GsAlphaFormat format;
    bool imageStraight;  // image given with straight colours
    Pixel want;
  };
  // The first row replaces the target pixel, so nothing of the old colour remains. The others
  // blend: red becomes (200 * 128 + 20 * 127) / 255 = 110 from straight colours and 109 from
  // premultiplied ones, a rounding difference within the tolerance.
  const Case cases[] = {
      {"32-bit, ignored: premultiplied copy", vcl::pf32bit, gafIgnored, true, {0, 0, pr, sa}},
      {"32-bit, defined: premultiplied, then blended",
       vcl::pf32bit,
       gafDefined,
       true,
       {Over(0, db, sa), Over(0, dg, sa), Over(pr, dr, sa), 255}},
      {"32-bit, premultiplied",
       vcl::pf32bit,
       gafPremultiplied,
       false,
       {Over(0, db, sa), Over(0, dg, sa), Over(pr, dr, sa), 255}},
      {"24-bit, defined: straight blend",
       vcl::pf24bit,
       gafDefined,
       true,
       {db - db * sa / 255, dg - dg * sa / 255, (sr * sa + dr * (255 - sa)) / 255, 255}},
      {"24-bit, premultiplied",
       vcl::pf24bit,
       gafPremultiplied,
       false,
       {Over(0, db, sa), Over(0, dg, sa), Over(pr, dr, sa), 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap target;
    target.SetPixelFormat(c.target);
    target.SetSize(4, 4);
    target.Canvas()->Brush()->SetColor(win::RGB(dr, dg, db));
    target.Canvas()->FillRect(vcl::TRect(0, 0, 4, 4));
    TBitmap image;
    MakeSolid(&image, 2, 2, 0, 255);
    // Only the image's top-left pixel gets the test colour. Placed at (1, 1), it lands on the
    // target pixel that is read below.
    auto* row = static_cast<win::BYTE*>(image.ScanLine(0));
    row[0] = 0;
    row[1] = 0;
    row[2] = win::BYTE(c.imageStraight ? sr : pr);
    row[3] = sa;
    WdgButton w;
    w.SetAlphaFormat(c.format);
    w.BlendWidgetImage(&target, vcl::TPoint(1, 1), &image);
    const Pixel got = PixelAt(&target, 1, 1);
    ExpectNear(got, c.want);
    // ExpectNear leaves alpha out, and this is the one case where the target takes over the
    // image's alpha.
    if (c.target == vcl::pf32bit && c.format == gafIgnored) {
      EXPECT_EQ(got.a, sa);
    }
    // Outside the image the target is untouched.
    ExpectNear(PixelAt(&target, 0, 0), Pixel{db, dg, dr, 255}, 0);
  }
}

TEST_F(ButtonTest, AlphaValueFadesTheButtonAndItsImageChildren) {
  auto* image = new GsImage(button);
  image->SetParent(button);
  auto* label = new GsLabel(button);
  label->SetParent(button);
  button->SetAlphaValue(128);
  EXPECT_EQ(button->ButtonWidget()->AlphaValue(), 128);
  EXPECT_EQ(image->AlphaValue(), 128);
  const StateLook& s = kLooks[bsRaised];
  // The constant opacity scales both the colour and the alpha. Red comes out as (128 * 128 + 7629)
  // / 255 = 94, against 147 at full opacity.
  const int pr = win::GetRValue(s.color) * s.alpha / 255;
  ExpectNear(Rendered(5, 5), Pixel{Over(0, win::GetBValue(kBackground), s.alpha, 128),
                                   Over(0, win::GetGValue(kBackground), s.alpha, 128),
                                   Over(pr, win::GetRValue(kBackground), s.alpha, 128), 255});
}

TEST_F(ButtonTest, DrawOnParentComposesTheButtonAndItsChildrenAtItsPosition) {
  auto* image = new GsImage(button);
  image->SetParent(button);
  TBitmap picture;
  MakeSolid(&picture, 10, 10, 0xFFFFFF, 255);
  image->Picture()->Bitmap()->Assign(&picture);
  image->SetBounds(4, 4, 10, 10);

  TBitmap parent;
  MakeSolid(&parent, 200, 100, kBackground, 255);
  button->DrawOnParent(&parent, true, false);
  // The button sits at (20, 30) and the image covers its pixels 4 to 13, so offset 1 shows the
  // button alone and offset 5 the image.
  ExpectNear(PixelAt(&parent, 20 + 1, 30 + 1), Expected(bsRaised));
  ExpectNear(PixelAt(&parent, 20 + 5, 30 + 5), Pixel{255, 255, 255, 255});
  ExpectNear(PixelAt(&parent, 10, 10), Pixel{0x1E, 0x8C, 0x28, 255}, 0);
  // The viewport and clip are back as they were.
  win::POINT o{-1, -1};
  win::GetViewportOrgEx(parent.Canvas()->Handle(), &o);
  EXPECT_EQ(o, (win::POINT{0, 0}));

  // Without recursion the image is not drawn; a hidden button draws only when forced.
  MakeSolid(&parent, 200, 100, kBackground, 255);
  // The parent is filled anew before this call, because blending over an earlier result would give
  // a different colour. The pixel read next is the one the image covered before.
  button->DrawOnParent(&parent, false, false);
  ExpectNear(PixelAt(&parent, 25, 35), Expected(bsRaised));
  button->SetVisible(false);
  MakeSolid(&parent, 200, 100, kBackground, 255);
  button->DrawOnParent(&parent, true, false);
  ExpectNear(PixelAt(&parent, 21, 31), Pixel{0x1E, 0x8C, 0x28, 255}, 0);
  // No refill is needed here, as the call before it drew nothing.
  button->DrawOnParent(&parent, true, true);
  ExpectNear(PixelAt(&parent, 21, 31), Expected(bsRaised));
}

TEST_F(ButtonTest, ParentBackgroundTakesTheParentButtonsRendering) {
  auto* child = new GsButton(button);
  child->SetParent(button);
  TBitmap picture;
  MakeSolid(&picture, 10, 10, 0, 0);  // fully transparent
  child->Appearance()->SetRaised(&picture);
  child->SetLeft(3);
  child->SetTop(2);
  // The child's own picture is fully transparent, so whatever its rendering shows has to come from
  // the parent button.
  child->SetParentBackground(true);
  TBitmap g;
  g.SetPixelFormat(vcl::pf32bit);
  child->PaintToBitmap(&g);
  ExpectNear(PixelAt(&g, 1, 1), Expected(bsRaised));
}

TEST_F(ButtonTest, ClickSetsTheFormsModalResultZeroIncluded) {
  for (int result : {int(vcl::mrOk), 0}) {
    // A value that neither case uses, so a result of 0 must have been written by the click and not
    // left over.
    form->SetModalResult(77);
    button->SetModalResult(result);
    win::headless::Click(ScreenX(25), ScreenY(35));
    EXPECT_EQ(form->ModalResult(), result);
    win::headless::AdvanceClock(1000);  // the next press is no double click
  }
}

TEST_F(ButtonTest, KeyboardClicksDefaultCancelAndFocusedButtons) {
  // Another control on the form holds the focus unless the case gives it to the button.
  auto* other = new vcl::TCustomControl(form);
  other->SetBounds(200, 200, 20, 20);
  other->SetTabStop(true);
  other->SetParent(form);
  struct Clicks {
    int n = 0;
    void Click(vcl::TObject*) { ++n; }
  } clicks;
  button->OnClick = vcl::Bind<&Clicks::Click>(&clicks);
  // A row sets up the button, presses and releases one key, and gives the number of clicks
  // expected. Both key events are sent because Space clicks on release.
  struct Case {
    const char* name;
    bool focused;
    bool isDefault;
    bool isCancel;
    bool enabled;
    win::UINT key;
    int clicks;
  };
  const Case cases[] = {
      {"Return, default button", false, true, false, true, win::VK_RETURN, 1},
      {"Return, no default button", false, false, true, true, win::VK_RETURN, 0},
      {"Escape, cancel button", false, false, true, true, win::VK_ESCAPE, 1},
      {"Escape, no cancel button", false, true, false, true, win::VK_ESCAPE, 0},
      {"Return, disabled default button", false, true, false, false, win::VK_RETURN, 0},
      {"Space elsewhere", false, true, true, true, win::VK_SPACE, 0},
      {"Space on the focused button", true, false, false, true, win::VK_SPACE, 1},
      {"Return on the focused button", true, false, false, true, win::VK_RETURN, 1},
      // The focused button takes Return once, not again as the default one.
      {"Return on the focused default button", true, true, false, true, win::VK_RETURN, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button->SetDefault(c.isDefault);
    button->SetCancel(c.isCancel);
    // Set before the focus is given, since a disabled control cannot take it.
    button->SetEnabled(c.enabled);
    (c.focused ? static_cast<vcl::TWinControl*>(button) : other)->SetFocus();
    // Cleared after the focus has moved, so only the key itself can add clicks.
    clicks.n = 0;
    win::headless::PressKey(c.key);
    win::headless::ReleaseKey(c.key);
    EXPECT_EQ(clicks.n, c.clicks);
  }
  button->SetEnabled(true);
}

TEST_F(ButtonTest, SpaceLooksPressedUntilReleasedAndClicksNothingWhenTheFocusMovesOn) {
  auto* other = new vcl::TCustomControl(form);
  other->SetBounds(200, 200, 20, 20);
  other->SetParent(form);
  form->SetModalResult(0);
  button->SetModalResult(vcl::mrOk);
  button->SetFocus();
  win::headless::PressKey(win::VK_SPACE);
  ExpectNear(Rendered(5, 5), Expected(bsSunken));
  // Pressing alone changes the look but must not click. The result arrives with the release.
  EXPECT_EQ(form->ModalResult(), 0);
  win::headless::ReleaseKey(win::VK_SPACE);
  ExpectNear(Rendered(5, 5), Expected(bsRaised));
  EXPECT_EQ(form->ModalResult(), vcl::mrOk);

  form->SetModalResult(0);
  win::headless::PressKey(win::VK_SPACE);
  // Losing the focus ends the press without a click, so the later release finds nothing to finish.
  other->SetFocus();
  EXPECT_FALSE(button->KeyPressed());
  ExpectNear(Rendered(5, 5), Expected(bsRaised));
  win::headless::ReleaseKey(win::VK_SPACE);
  EXPECT_EQ(form->ModalResult(), 0);
}

TEST_F(ButtonTest, FocusedButtonShowsADottedFrame) {
  auto onScreen = [&](int x, int y) {
    TBitmap g;
    g.SetPixelFormat(vcl::pf32bit);
    g.SetSize(button->Width(), button->Height());
    // RenderTo called this way includes the focus frame, while PaintToBitmap, used by Rendered,
    // leaves it out.
    button->RenderTo(&g, true);
    return PixelAt(&g, x, y);
  };
  const Pixel plain = Expected(bsRaised);
  ExpectNear(onScreen(3, 3), plain);
  button->SetFocus();
  // Light and dark dots in turn along the frame, 3 pixels in; nothing else changes.
  ExpectNear(onScreen(3, 3), (Pixel{255, 255, 255, 255}));
  ExpectNear(onScreen(4, 3), (Pixel{0, 0, 0, 255}));
  ExpectNear(onScreen(2, 3), plain);
  ExpectNear(onScreen(10, 10), plain);
  // Rendering for a parent or a child's background carries no frame.
  ExpectNear(Rendered(3, 3), plain);
}

TEST_F(ButtonTest, PaintingReturnsEveryDrawingObject) {
  button->SetCaption(u"Leak check");
  button->TextEffect()->Sunken()->SetOffsetX(1);  // the offset path copies the target
  // Both bitmaps live outside paintAll and take part in the first run, so their own objects are
  // already in the counts taken before.
  TBitmap g, parent;
  MakeSolid(&parent, 200, 100, kBackground, 255);
  const auto paintAll = [&] {
    // Goes through the four states by calling the widget directly, without pointer or messages.
    // The leave at the end of each pass takes the hover away before the next state.
    for (int s = 0; s < 4; ++s) {
      button->SetEnabled(s != bsDisabled);
      if (s == bsHovered || s == bsSunken) button->ButtonWidget()->HandleMouseMove({}, 5, 5);
      if (s == bsSunken) button->ButtonWidget()->HandleMouseDown(vcl::mbLeft, {vcl::ssLeft}, 5, 5);
      button->PaintToBitmap(&g);
      button->DrawOnParent(&parent, true, false);
      button->ButtonWidget()->HandleMouseLeave();
    }
  };
  paintAll();  // fonts and other lazily made objects come into being once
  const win::DWORD kinds[] = {win::OBJ_BITMAP, win::OBJ_REGION, win::OBJ_MEMDC,
                              win::OBJ_DC,     win::OBJ_FONT,   win::OBJ_BRUSH};
  std::size_t before[6];
  for (int i = 0; i < 6; ++i) before[i] = win::LiveGdiObjects(kinds[i]);
  // Repeated so that an object left behind by any painting path shows up as a count that has
  // grown.
  for (int round = 0; round < 3; ++round) paintAll();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(win::LiveGdiObjects(kinds[i]), before[i]) << "object kind " << kinds[i];
}

TEST_F(ButtonTest, ControlFontReachesTheRaisedEffect) {
  button->Font()->SetName(u"DejaVu Serif");
  button->Font()->SetColor(0x123456);
  // Name and colour are set on the control alone, and both have to arrive in the effect the
  // caption is drawn with.
  EXPECT_EQ(button->TextEffect()->Raised()->Font()->Name(), u"DejaVu Serif");
  EXPECT_EQ(button->TextEffect()->Raised()->Font()->Color(), vcl::TColor(0x123456));
}

TEST_F(ButtonTest, WritingWholeSettingsCopiesThem) {
  GsTextMargins margins;
  margins.SetLeft(7);
  button->SetTextMargins(&margins);
  EXPECT_EQ(button->TextMargins()->Left(), 7);
  // The button keeps its own settings object, so the local one can be destroyed without affecting
  // it.
  EXPECT_NE(button->TextMargins(), &margins);
  GsButtonAppearance appearance;
  MakeSolid(appearance.Raised(), 9, 9, 0, 255);
  button->SetAppearance(&appearance);
  // Replacing the whole appearance also has to resize the button, here from 120 to 9 pixels, just
  // as setting the raised picture does.
  EXPECT_EQ(button->Width(), 9);
}

}  // namespace
}  // namespace gs
