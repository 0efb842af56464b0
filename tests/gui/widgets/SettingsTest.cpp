// Appearance, text effect and margin settings: fallbacks, derived effects,
// change notifications, copying and ownership.
#include "gui/widgets/GsWidget.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace gs {
namespace {

using vcl::TBitmap;

// The format is set before the size, and no pixels are written: the appearance tests look only at
// a bitmap's size and at which object is returned.
void Fill(TBitmap* b, int w, int h) {
  b->SetPixelFormat(vcl::pf32bit);
  b->SetSize(w, h);
}

// Records (state) of every appearance change and the senders of effect changes.
struct Recorder {
  // Kept in order of arrival, so back() is the latest report.
  std::vector<int> states;
  int notifications = 0;
  void Appearance(GsCtrlAppearance*, int state) { states.push_back(state); }
  void Notify(vcl::TObject*) { ++notifications; }
};

// ---- appearance fallbacks --------------------------------------------------------

TEST(ButtonAppearance, StateBitmapFallbacks) {
  // Which states are loaded, and which held bitmap each state 0..5 resolves to.
  struct Case {
    // Printed by SCOPED_TRACE, so a failing row can be told from the others.
    const char* name;
    std::vector<int> loaded;
    // Indexed by requested state. The value is the state whose held bitmap must come back,
    // compared by address.
    int expected[6];
  };
  // Read together, the rows give the order of choice: the state's own bitmap, then Hovered, then
  // Raised. Disabled skips the Hovered step. With only 0 and 2 loaded, Sunken (1), Focused (4) and
  // Active (5) resolve to 2, while Disabled (3) goes to 0. With nothing loaded the answer is still
  // the Raised bitmap, empty as it is, and not null.
  const Case cases[] = {
      {"raised only", {bsRaised}, {0, 0, 0, 0, 0, 0}},
      {"raised and hovered", {bsRaised, bsHovered}, {0, 2, 2, 0, 2, 2}},
      {"all but focused", {0, 1, 2, 3, 5}, {0, 1, 2, 3, 2, 5}},
      {"sunken without hovered", {bsRaised, bsSunken}, {0, 1, 0, 0, 0, 0}},
      {"nothing", {}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GsButtonAppearance a;
    // Both sides are nonzero for every state, 4 x 3 up to 9 x 3, which is what makes a bitmap
    // count as loaded.
    for (int s : c.loaded) Fill(a.Bitmap(s), 4 + s, 3);
    for (int s = 0; s < 6; ++s) EXPECT_EQ(a.StateBitmap(s), a.Bitmap(c.expected[s])) << "state " << s;
    // Out of range, read as unsigned: the Raised rule.
    EXPECT_EQ(a.StateBitmap(6), a.StateBitmap(0));
    // As unsigned, -1 becomes the largest value, so one upper bound check covers negative states
    // too.
    EXPECT_EQ(a.StateBitmap(-1), a.StateBitmap(0));
  }
}

// A bitmap is loaded only when both sides are nonzero. The 10 x 0 and 0 x 10 bitmaps each break
// one half of that rule, so a test of width alone or height alone would fail here.
TEST(ButtonAppearance, ABitmapWithOneZeroSideCountsAsEmpty) {
  GsButtonAppearance a;
  Fill(a.Raised(), 8, 8);
  Fill(a.Hovered(), 10, 0);
  Fill(a.Disabled(), 0, 10);
  EXPECT_EQ(a.StateBitmap(bsHovered), a.Raised());
  EXPECT_EQ(a.StateBitmap(bsDisabled), a.Raised());
}

TEST(ButtonAppearance, SettingActiveChangesStateFiveOnly) {
  GsButtonAppearance a;
  Fill(a.Raised(), 8, 8);
  TBitmap picture;
  Fill(&picture, 5, 6);
  a.SetActive(&picture);
  // The result is the held bitmap and not the address of picture: the setter copies the content,
  // here 5 x 6, into the object the appearance already has.
  EXPECT_EQ(a.StateBitmap(bsActive), a.Active());
  EXPECT_EQ(a.Active()->Width(), 5);
  // Focused falls back through Hovered, which is empty, to Raised. A loaded Active bitmap plays no
  // part in that.
  EXPECT_EQ(a.StateBitmap(bsFocused), a.Raised());
}

TEST(ButtonAppearance, SetterReportsTheStateThroughBitmapAndItself) {
  Recorder rec;
  // The event holds a pointer to rec. Declaring rec first means it is destroyed after a and
  // outlives every report a can make.
  GsButtonAppearance a(vcl::Bind<&Recorder::Appearance>(&rec));
  TBitmap picture;
  Fill(&picture, 5, 6);
  a.SetSunken(&picture);
  // At least once through the bitmap's own event, and once by the setter, last.
  ASSERT_GE(rec.states.size(), 2u);
  // How many times the bitmap itself reports during the copy is left open, but every report has to
  // carry the state that was set.
  for (int s : rec.states) EXPECT_EQ(s, bsSunken);
  // Drawing into a held bitmap directly is reported too.
  rec.states.clear();
  // Resizing the held bitmap goes through no setter of the appearance, so the report can only come
  // from the bitmap's own change event.
  a.Hovered()->SetSize(3, 3);
  ASSERT_FALSE(rec.states.empty());
  EXPECT_EQ(rec.states.back(), bsHovered);
}

TEST(ButtonAppearance, AssignCopiesEveryStateIntoTheDestinationsOwnBitmaps) {
  GsButtonAppearance from, to;
  for (int s = 0; s < 6; ++s) Fill(from.Bitmap(s), 10 + s, 2);
  // Taken before Assign to show that the copy goes into the existing object. Callers may hold
  // these pointers, so replacing the bitmap would break them.
  TBitmap* before = to.Bitmap(3);
  to.Assign(&from);
  for (int s = 0; s < 6; ++s) EXPECT_EQ(to.Bitmap(s)->Width(), 10 + s);
  EXPECT_EQ(to.Bitmap(3), before);
  EXPECT_NE(to.Bitmap(3), from.Bitmap(3));
}

// Copying settings into an object of another class is refused the way the
// platform refuses any unsupported assignment: a conversion error, no crash.
TEST(SettingsAssign, ForeignDestinationsAreRefused) {
  GsButtonAppearance appearance;
  GsButtonOuterGlowTextEffect effect;
  GsTextRadiationEffect radiation;
  GsTextMargins margins;
  vcl::TFont font;
  EXPECT_THROW(font.Assign(&appearance), vcl::EConvertError);
  EXPECT_THROW(font.Assign(&effect), vcl::EConvertError);
  EXPECT_THROW(font.Assign(&radiation), vcl::EConvertError);
  EXPECT_THROW(font.Assign(&margins), vcl::EConvertError);
  // The settings classes refuse each other as well, in both directions.
  EXPECT_THROW(margins.Assign(&radiation), vcl::EConvertError);
  EXPECT_THROW(radiation.Assign(&margins), vcl::EConvertError);
}

// ---- radiation effect -------------------------------------------------------------

TEST(TextRadiationEffect, StartsWithANewGlowPainterSettings) {
  GsTextRadiationEffect e;
  EXPECT_EQ(e.Opacity(), 255);
  EXPECT_EQ(e.Radius(), 0u);
  EXPECT_EQ(e.Spread(), 0);
  EXPECT_EQ(e.Color(), vcl::TColor(0xBFFFFF));
  EXPECT_EQ(e.OffsetX(), 0);
  EXPECT_EQ(e.OffsetY(), 0);
}

// The two pairs of names read and write the same offset, which lives in the glow painter. A value
// set through one name has to be visible through the other and in m_offset.
TEST(TextRadiationEffect, OffsetAndRadiationAreOneValue) {
  GsTextRadiationEffect e;
  e.SetOffsetX(1);
  EXPECT_EQ(e.RadiationX(), 1);
  e.SetRadiationY(-4);
  EXPECT_EQ(e.OffsetY(), -4);
  EXPECT_EQ(e.GlowPainter()->m_offset.y, -4);
}

TEST(TextRadiationEffect, SettersNotifyOnlyOnARealChange) {
  Recorder rec;
  GsTextRadiationEffect e(vcl::Bind<&Recorder::Notify>(&rec));
  // This call and the six after it pass the value already held, the effect's own font included, so
  // none may notify.
  e.SetOpacity(255);
  e.SetRadius(0);
  e.SetSpread(0);
  e.SetColor(0xBFFFFF);
  e.SetOffsetX(0);
  e.SetRadiationY(0);
  e.SetFont(e.Font());
  EXPECT_EQ(rec.notifications, 0);
  e.SetOpacity(10);
  e.SetRadius(2);
  e.SetSpread(3);
  e.SetColor(0x123456);
  e.SetRadiationX(1);
  e.SetOffsetY(1);
  vcl::TFont other;
  // A different font object counts as a change, which makes this the seventh notification after
  // opacity, radius, spread, colour, x and y.
  e.SetFont(&other);
  EXPECT_EQ(rec.notifications, 7);
}

TEST(TextRadiationEffect, AssignCopiesGlowAndFontAndNotifiesOnce) {
  GsTextRadiationEffect from;
  from.SetOpacity(12);
  from.SetRadius(3);
  from.SetSpread(40);
  from.SetColor(0x010203);
  from.SetOffsetX(-2);
  from.SetOffsetY(5);
  from.Font()->SetName(u"DejaVu Sans");
  from.Font()->SetColor(0x445566);
  Recorder rec;
  GsTextRadiationEffect to(vcl::Bind<&Recorder::Notify>(&rec));
  to.Assign(&from);
  // Six glow values and a font are copied, yet the owner hears of it once, after a single Assign.
  EXPECT_EQ(rec.notifications, 1);
  EXPECT_EQ(to.Opacity(), 12);
  EXPECT_EQ(to.Radius(), 3u);
  EXPECT_EQ(to.Spread(), 40);
  EXPECT_EQ(to.Color(), vcl::TColor(0x010203));
  EXPECT_EQ(to.OffsetX(), -2);
  EXPECT_EQ(to.OffsetY(), 5);
  EXPECT_EQ(to.Font()->Name(), u"DejaVu Sans");
  EXPECT_EQ(to.Font()->Color(), vcl::TColor(0x445566));
  EXPECT_NE(to.Font(), from.Font());
}

// ---- button text effect -------------------------------------------------------------

class ButtonTextEffectTest : public ::testing::Test {
 protected:
  // The values differ from a new effect's defaults (opacity 255, radius 0), so a test can tell a
  // state copied from Raised from one that merely started fresh.
  ButtonTextEffectTest() {
    effect.Raised()->SetOpacity(160);
    effect.Raised()->SetRadius(2);
    effect.Raised()->SetColor(0x00FF00);
    effect.Raised()->Font()->SetName(u"DejaVu Sans");
    effect.Raised()->Font()->SetHeight(15);
    effect.Raised()->Font()->SetColor(0x112233);
  }
  GsButtonOuterGlowTextEffect effect;
};

TEST_F(ButtonTextEffectTest, OnlyRaisedExistsUntilAStateIsRead) {
  EXPECT_TRUE(effect.HasEffect(bsRaised));
  // HasEffect only looks. This loop has to run before any state accessor, because reading a state
  // creates it.
  for (int s = 1; s < 6; ++s) EXPECT_FALSE(effect.HasEffect(s));
  GsTextRadiationEffect* hovered = effect.Hovered();
  EXPECT_TRUE(effect.HasEffect(bsHovered));
  EXPECT_EQ(effect.Hovered(), hovered);  // reading never replaces
}

TEST_F(ButtonTextEffectTest, DerivedStatesStartFromRaisedAsTheTableSays) {
  struct Case {
    int state;
    win::BYTE opacity;
    win::UINT radius;
    int offset;
    vcl::TColor fontColor;
  };
  // Sunken keeps the defaults of a new glow, opacity 255 and radius 0, and takes just the font
  // from Raised. The other four copy the glow too, 160 and 2, and Disabled then greys the font.
  const Case cases[] = {
      {bsSunken, 255, 0, 2, 0x112233},  // font only, then offset (2, 2)
      {bsHovered, 160, 2, 0, 0x112233}, {bsDisabled, 160, 2, 0, vcl::clGrayText},
      {bsFocused, 160, 2, 0, 0x112233}, {bsActive, 160, 2, 0, 0x112233},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    GsTextRadiationEffect* e = effect.Effect(c.state);
    EXPECT_EQ(e->Opacity(), c.opacity);
    EXPECT_EQ(e->Radius(), c.radius);
    EXPECT_EQ(e->OffsetX(), c.offset);
    EXPECT_EQ(e->OffsetY(), c.offset);
    EXPECT_EQ(e->Font()->Color(), c.fontColor);
    EXPECT_EQ(e->Font()->Name(), u"DejaVu Sans");
    EXPECT_EQ(e->Font()->Height(), 15);
  }
}

TEST_F(ButtonTextEffectTest, ACopyIsTakenAtTheFirstReadOnly) {
  GsTextRadiationEffect* hovered = effect.Hovered();
  // Raised changes after Hovered was created, and Hovered keeps 160: the states are not linked
  // once the copy is made.
  effect.Raised()->SetOpacity(7);
  EXPECT_EQ(hovered->Opacity(), 160);
}

TEST_F(ButtonTextEffectTest, GetPainterCreatesTheStateAndFallsBackToRaised) {
  EXPECT_EQ(effect.GetPainter(bsSunken), effect.Sunken()->EffectPainter());
  EXPECT_EQ(effect.GetPainter(0), effect.Raised()->EffectPainter());
  // Above the range and below it, the painter is the one of Raised, and no null is returned.
  EXPECT_EQ(effect.GetPainter(9), effect.Raised()->EffectPainter());
  EXPECT_EQ(effect.GetPainter(-3), effect.Raised()->EffectPainter());
  EXPECT_FALSE(effect.HasEffect(bsActive));
  // Called for its side effect: asking for a painter creates the effect just as reading the state
  // does.
  effect.GetPainter(bsActive);
  EXPECT_TRUE(effect.HasEffect(bsActive));
}

TEST_F(ButtonTextEffectTest, StateChangesAreForwardedToTheOwnersEvent) {
  Recorder rec;
  effect.OnChange = vcl::Bind<&Recorder::Notify>(&rec);
  effect.Raised()->SetRadius(9);
  EXPECT_EQ(rec.notifications, 1);
  // A derived effect is created connected, so the copy it starts from is
  // announced as well.
  GsTextRadiationEffect* disabled = effect.Disabled();
  // The number of reports made during creation is not fixed by the test, so the next check counts
  // from here.
  const int afterCreation = rec.notifications;
  EXPECT_GT(afterCreation, 1);
  disabled->SetOpacity(1);
  EXPECT_EQ(rec.notifications, afterCreation + 1);
}

TEST_F(ButtonTextEffectTest, AssignLeavesBothSidesWithAllSixEffects) {
  effect.Hovered()->SetSpread(99);
  GsButtonOuterGlowTextEffect to;
  to.Assign(&effect);
  for (int s = 0; s < 6; ++s) {
    // Only Raised and Hovered existed before the call. Assign reads each state of its source, and
    // that read creates the missing ones there as well.
    EXPECT_TRUE(effect.HasEffect(s)) << s;
    EXPECT_TRUE(to.HasEffect(s)) << s;
  }
  EXPECT_EQ(to.Hovered()->Spread(), 99);
  EXPECT_EQ(to.Sunken()->OffsetX(), 2);
  EXPECT_EQ(to.Raised()->Opacity(), 160);
}

TEST_F(ButtonTextEffectTest, WritingAStateCopiesAndKeepsTheHeldObject) {
  // Raised included: every effect object keeps exactly one owner, which the
  // sanitizer run checks for double or missing releases.
  for (int s = 0; s < 6; ++s) {
    auto given = std::make_unique<GsTextRadiationEffect>();
    // Radius 5 to 10, a different one per state, so a value written to the wrong state would show.
    given->SetRadius(5 + win::UINT(s));
    GsTextRadiationEffect* held = effect.Effect(s);
    effect.SetEffect(s, given.get());
    // given is destroyed at the end of each pass, so the effect must keep its own object and take
    // over only the values.
    EXPECT_EQ(effect.Effect(s), held);
    EXPECT_EQ(held->Radius(), 5u + win::UINT(s));
    effect.SetEffect(s, held);  // itself: nothing
    EXPECT_EQ(held->Radius(), 5u + win::UINT(s));
  }
}

// ---- margins ---------------------------------------------------------------------------

TEST(TextMargins, EveryWriteNotifiesAndAssignNotifiesOnce) {
  Recorder rec;
  GsTextMargins m;
  m.OnChange = vcl::Bind<&Recorder::Notify>(&rec);
  m.SetLeft(0);  // unchanged, still a change
  m.SetTop(3);
  m.SetRight(4);
  m.SetBottom(5);
  EXPECT_EQ(rec.notifications, 4);

  GsTextMargins to;
  Recorder rec2;
  to.OnChange = vcl::Bind<&Recorder::Notify>(&rec2);
  to.Assign(&m);
  // Four separate writes gave four notifications on m, while copying all four sides gives one.
  EXPECT_EQ(rec2.notifications, 1);
  EXPECT_EQ(to.Left(), 0);
  EXPECT_EQ(to.Top(), 3);
  EXPECT_EQ(to.Right(), 4);
  EXPECT_EQ(to.Bottom(), 5);
}

}  // namespace
}  // namespace gs
