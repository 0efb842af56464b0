// The control factory: buttons and alpha images built from image files.
#include "WidgetsTestUtil.h"

#include "gui/widgets/Common.h"
#include "gui/widgets/GsImage.h"
#include "platform/base/Strings.h"

#include <filesystem>
#include <string>

namespace gs {
namespace {

using testing::HeadlessFormTest;
using testing::MakeSolid;
using vcl::TBitmap;

// Provides two pictures of different sizes, so that a width of 30 or 40 tells which file was used,
// and collects message boxes as "caption: text" instead of showing them.
class FactoryTest : public HeadlessFormTest {
 protected:
  void SetUp() override {
    HeadlessFormTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("gs-factory-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    a = WritePicture("a.png", 30, 20);
    b = WritePicture("b.png", 40, 10);
    previousHook =
        win::SetMessageBoxHook([this](win::HWND, std::u16string_view text, std::u16string_view caption, win::UINT) {
          boxes.push_back(std::u16string(caption) + u": " + std::u16string(text));
          return win::IDOK;
        });
  }
  void TearDown() override {
    // The hook captures this, so it must be gone before the fixture is destroyed.
    win::SetMessageBoxHook(previousHook);
    std::filesystem::remove_all(dir);
    HeadlessFormTest::TearDown();
  }
  std::u16string WritePicture(const char* name, int w, int h) {
    TBitmap pic;
    // Returns the path in UTF-16, the form in which the factory functions take it.
    MakeSolid(&pic, w, h, 0x336699, 200);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(win::headless::WriteBitmapPng(pic.Handle(), path));
    return win::FromUtf8(path);
  }

  std::filesystem::path dir;
  std::u16string a, b;
  std::vector<std::u16string> boxes;
  win::MessageBoxHook previousHook;
  TBitmap background;
};

TEST_F(FactoryTest, EmptyPathsTakeThePictureOfThePreviousState) {
  GsButton* out = nullptr;
  // The paths stand for raised, sunken, hovered and disabled. Sunken is empty and takes a from
  // raised; disabled is empty and takes b from hovered. So the widths are 30, 30, 40, 40.
  GsButton* button = CreateImageButton(form, &background, out, 7, 9, {a, u"", b, u""}, nullptr, nullptr);
  ASSERT_EQ(button, out);
  GsButtonAppearance* ap = button->Appearance();
  EXPECT_EQ(ap->Raised()->Width(), 30);
  EXPECT_EQ(ap->Sunken()->Width(), 30);
  EXPECT_EQ(ap->Hovered()->Width(), 40);
  EXPECT_EQ(ap->Disabled()->Width(), 40);
  EXPECT_EQ(ap->Raised()->PixelFormat(), vcl::pf32bit);
  EXPECT_EQ(button->Left(), 7);
  EXPECT_EQ(button->Top(), 9);
  // The size follows the raised picture, not the larger hovered one.
  EXPECT_EQ(button->Width(), 30);
  EXPECT_EQ(button->Height(), 20);
  EXPECT_EQ(button->InputBkgnd(), &background);
  EXPECT_EQ(button->Parent(), form);
  EXPECT_EQ(button->Owner(), form);
  EXPECT_TRUE(button->Visible());
  EXPECT_TRUE(button->WordWrap());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FactoryTest, CaptionLooksPerState) {
  GsButton* button = nullptr;
  CreateImageButton(form, &background, button, 0, 0, {a, a, a, a}, u"OK", nullptr);
  struct Case {
    int state;
    vcl::TColor color;
    int offset;
    win::BYTE opacity;
  };
  // Only the sunken caption is offset, by one pixel right and down, and only the hovered one is
  // not fully opaque. The radius is 0 in all four states.
  const Case cases[] = {
      {bsRaised, 0xD2D2D2, 0, 255},
      {bsSunken, 0x8A8A8A, 1, 255},
      {bsHovered, 0xFFFFFF, 0, 160},
      {bsDisabled, 0x474747, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    GsTextRadiationEffect* e = button->TextEffect()->Effect(c.state);
    EXPECT_EQ(e->Font()->Name(), u"Arial");
    EXPECT_EQ(e->Font()->Height(), 15);
    EXPECT_EQ(e->Font()->Color(), c.color);
    EXPECT_EQ(e->OffsetX(), c.offset);
    EXPECT_EQ(e->OffsetY(), c.offset);
    EXPECT_EQ(e->Radius(), 0u);
    EXPECT_EQ(e->Opacity(), c.opacity);
  }
  EXPECT_EQ(button->Caption(), u"OK");
}

TEST_F(FactoryTest, EmptyCaptionAndEmptyHintStillApply) {
  GsButton* button = nullptr;
  CreateImageButton(form, &background, button, 0, 0, {a, u"", u"", u""}, u"", u"");
  EXPECT_EQ(button->Caption(), u"");
  // An empty hint is still a hint and switches ShowHint on, whereas a null pointer below leaves it
  // off.
  EXPECT_TRUE(button->ShowHint());
  GsButton* plain = nullptr;
  CreateImageButton(form, &background, plain, 0, 0, {a, u"", u"", u""}, nullptr, nullptr);
  // Stops the button from taking the form's setting, so that ShowHint gives the button's own
  // value.
  plain->SetParentShowHint(false);
  EXPECT_FALSE(plain->ShowHint());
}

TEST_F(FactoryTest, MissingFileShowsTheLoadMessageAndLeavesAnEmptyButton) {
  const std::u16string missing = win::FromUtf8((dir / "nope.png").string());
  GsButton* button = nullptr;
  CreateImageButton(form, &background, button, 0, 0, {missing, u"", u"", u""}, u"X", nullptr);
  // One message, although four states ask for a picture: the three empty paths reuse the raised
  // picture and do not load the missing file again.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"LoadImage: Can not load image " + missing);
  // The button is created all the same. Without a picture it just has no size.
  EXPECT_EQ(button->Width(), 0);
  EXPECT_EQ(button->Height(), 0);
}

TEST_F(FactoryTest, AlphaImageTakesThePicturesSize) {
  GsImage* image = CreateAlphaImage(form, b, 3, 4);
  EXPECT_EQ(image->Owner(), form);
  EXPECT_EQ(image->Parent(), form);
  EXPECT_EQ(image->Left(), 3);
  EXPECT_EQ(image->Top(), 4);
  EXPECT_EQ(image->Width(), 40);
  EXPECT_EQ(image->Height(), 10);
  EXPECT_TRUE(image->AlphaChannel());
  EXPECT_TRUE(image->AutoSize());
  EXPECT_EQ(image->Picture()->Bitmap()->PixelFormat(), vcl::pf32bit);
}

}  // namespace
}  // namespace gs
