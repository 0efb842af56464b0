/*
 * Checks the window that GetMaskControl() lays over a form by reading back what the headless
 * window system holds: owner, Z order, style bits, region and layer pixels. The fixture points the
 * program path at a temporary folder with one picture of a single colour, then shows a borderless
 * panel with a region for the test to mask. The mask control outlives a single test, so TearDown
 * takes the mask down and resets the window system. Besides the look of the mask, the tests cover
 * replacing it, hiding it, refusing to show it and failing to load its picture.
 */
#include "app/Mask.h"

#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Forms.h"
#include "platform/winsys/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The mask picture of the test's program folder: one straight colour, so that
// every pixel of the mask must show it premultiplied, whatever the stretching.
constexpr std::uint32_t kPicturePixel = 0x80C86432;  // alpha 0x80, red 0xC8, green 0x64, blue 0x32

// A failing ASSERT_TRUE returns from the function it stands in, which must therefore return void;
// the caller carries on after such a failure.
void WritePicture(const fs::path& path) {
  fs::create_directories(path.parent_path());
  const win::HBITMAP bmp = win::CreateDIBitmap32(16, 8, 32);
  for (int y = 0; y < 8; ++y) {
    // Each row's address is asked for separately, so nothing here depends on the padding or the
    // order of rows in memory.
    auto* row = reinterpret_cast<std::uint32_t*>(win::BitmapRow(bmp, y));
    for (int x = 0; x < 16; ++x) row[x] = kPicturePixel;
  }
  ASSERT_TRUE(win::headless::WriteBitmapPng(bmp, path.string()));
  win::DeleteObject(bmp);
}

// A program folder of the test's own, with Pixolo.dll and the mask picture;
// the running program reports a file in it while a test runs. It is removed
// when the test program ends.
class TestProgramFolder {
 public:
  TestProgramFolder() : m_dir(fs::path(testing::TempDir()) / ("mask_" + std::to_string(::getpid()))) {
    // A folder left by an earlier process with the same id has to go first, because create_symlink
    // throws when the link already exists.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    fs::create_symlink(fs::path(VORLANE_STAGE) / "Pixolo.dll", m_dir / "Pixolo.dll");
    WritePicture(m_dir / "image" / "Monitor" / "popup_black_bg.png");
  }
  ~TestProgramFolder() {
    std::error_code ignored;
    // The overload with an error code reports a failure instead of throwing, since an exception
    // leaving a destructor would end the program.
    fs::remove_all(m_dir, ignored);
  }
  const fs::path& Dir() const { return m_dir; }

 private:
  fs::path m_dir;
};

fs::path ProgramFolderWithPicture() {
  // Built on the first call and shared by later tests, so the picture is written once per process.
  static const TestProgramFolder folder;
  return folder.Dir();
}

// Scales each colour channel by alpha / 255, rounding down, and keeps alpha. For 0x80C86432 alpha
// is 128: red 200 * 128 / 255 gives 100, green 100 gives 50 and blue 50 gives 25, so the result is
// 0x80643219.
std::uint32_t Premultiplied(std::uint32_t straight) {
  const std::uint32_t a = straight >> 24;
  const auto channel = [&](int shift) { return (((straight >> shift) & 0xFF) * a / 255) << shift; };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

class MaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Reset();
    win::SetProgramPathForTesting(win::FromUtf8((ProgramFolderWithPicture() / "vorlane").string()));
    panel = new vcl::TForm(nullptr);
    panel->SetBorderStyle(vcl::bsNone);
    panel->SetBounds(200, 150, 300, 200);
    panel->Show();
    // A panel shaped like the skin: two bands, the lower one narrower.
    const win::RECT parts[] = {{0, 0, 300, 150}, {20, 150, 280, 200}};
    // As in Win32, the window owns the region after this call, so it is not deleted here.
    win::SetWindowRgn(panel->Handle(), win::CreateRegionFromRects(parts, 2), win::TRUE);
  }
  void TearDown() override {
    GetMaskControl()->HideMask();
    // Null when the test has destroyed the panel itself.
    if (panel) panel->Free();
    win::SetProgramPathForTesting(u"");
    win::headless::Reset();
  }

  // Top-level windows owned by the panel.
  std::vector<win::HWND> OwnedWindows() const {
    std::vector<win::HWND> owned;
    for (win::HWND h : win::TopLevelZOrder()) {
      if (h != panel->Handle() && win::GetWindow(h, win::GW_OWNER) == panel->Handle()) owned.push_back(h);
    }
    return owned;
  }

  static win::RECT WindowRect(win::HWND h) {
    win::RECT r;
    win::GetWindowRect(h, &r);
    return r;
  }

  vcl::TForm* panel = nullptr;
};

TEST_F(MaskTest, CoversThePanelExactly) {
  GetMaskControl()->ShowMask(panel);
  TMaskForm* mask = GetMaskControl()->MaskForm();
  ASSERT_NE(mask, nullptr);
  const win::HWND h = mask->Handle();

  EXPECT_EQ(OwnedWindows(), std::vector<win::HWND>{h});
  EXPECT_TRUE(win::IsWindowVisible(h));
  EXPECT_EQ(win::TopLevelZOrder().front(), h);  // above the panel
  EXPECT_EQ(WindowRect(h), WindowRect(panel->Handle()));

  const auto style = win::DWORD(win::GetWindowLong(h, win::GWL_STYLE));
  const auto ex = win::DWORD(win::GetWindowLong(h, win::GWL_EXSTYLE));
  // Comparing with the mask itself demands that all four of its bits are set, while the other
  // style bits may have either value.
  EXPECT_EQ(style & 0xC6000000u, 0xC6000000u);
  EXPECT_TRUE(ex & win::WS_EX_TOOLWINDOW);
  EXPECT_TRUE(ex & win::WS_EX_LAYERED);
  EXPECT_FALSE(ex & win::WS_EX_TRANSPARENT);

  // GetWindowRgn copies into a region that already exists, so two empty ones are made to receive
  // the copies and are deleted afterwards.
  const win::HRGN panelRgn = win::CreateRectRgn(0, 0, 0, 0), maskRgn = win::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(win::GetWindowRgn(panel->Handle(), panelRgn), win::ERROR);
  ASSERT_NE(win::GetWindowRgn(h, maskRgn), win::ERROR);
  EXPECT_TRUE(win::EqualRgn(panelRgn, maskRgn));
  win::DeleteObject(panelRgn);
  win::DeleteObject(maskRgn);

  const win::TopLevelView view = win::DescribeTopLevel(h);
  EXPECT_EQ(view.mode, win::TopLevelView::Mode::PerPixelAlpha);
  EXPECT_EQ(view.constantAlpha, 255);
  win::BITMAP layer;
  ASSERT_TRUE(win::GetObject(view.pixels, sizeof layer, &layer));
  // The layer has the panel's size, not the 16 by 8 of the picture.
  EXPECT_EQ(layer.bmWidth, 300);
  EXPECT_EQ(layer.bmHeight, 200);
}

TEST_F(MaskTest, ShowsThePictureStretchedAndPremultipliedOnce) {
  GetMaskControl()->ShowMask(panel);
  ASSERT_NE(GetMaskControl()->MaskForm(), nullptr);
  const win::TopLevelView view = win::DescribeTopLevel(GetMaskControl()->MaskForm()->Handle());
  // This is 0x80643219. Premultiplying a second time would turn red 100 into 50 and fail the
  // comparison.
  const std::uint32_t expected = Premultiplied(kPicturePixel);
  int wrong = 0;
  for (int y = 0; y < 200; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(win::BitmapRow(view.pixels, y));
    // Mismatches are counted, so that a wrong picture gives one failure instead of up to 60000.
    for (int x = 0; x < 300; ++x) wrong += row[x] != expected;
  }
  EXPECT_EQ(wrong, 0) << std::hex << "expected every pixel " << expected;
}

TEST_F(MaskTest, ASecondMaskReplacesTheFirstAndFitsThePanelAsItIsNow) {
  GetMaskControl()->ShowMask(panel);
  const win::HWND first = GetMaskControl()->MaskForm()->Handle();
  panel->SetBounds(50, 60, 320, 180);
  GetMaskControl()->ShowMask(panel);
  ASSERT_NE(GetMaskControl()->MaskForm(), nullptr);
  const win::HWND second = GetMaskControl()->MaskForm()->Handle();
  EXPECT_FALSE(win::IsWindow(first));
  EXPECT_EQ(OwnedWindows(), std::vector<win::HWND>{second});
  // Right is 50 + 320 = 370 and bottom is 60 + 180 = 240.
  EXPECT_EQ(WindowRect(second), (win::RECT{50, 60, 370, 240}));
  win::BITMAP layer;
  ASSERT_TRUE(win::GetObject(win::DescribeTopLevel(second).pixels, sizeof layer, &layer));
  EXPECT_EQ(layer.bmWidth, 320);
  EXPECT_EQ(layer.bmHeight, 180);
}

TEST_F(MaskTest, NoMaskOverAPanelThatIsNotShown) {
  struct Case {
    const char* name;
    void (*conceal)(vcl::TForm*);
  };
  const Case cases[] = {
      {"hidden", [](vcl::TForm* p) { p->Hide(); }},
      {"minimized", [](vcl::TForm* p) { win::ShowWindow(p->Handle(), win::SW_MINIMIZE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case. Otherwise the panel would still be hidden when the minimized case
    // starts, and that case would prove nothing of its own.
    panel->Show();
    win::ShowWindow(panel->Handle(), win::SW_RESTORE);
    c.conceal(panel);
    GetMaskControl()->ShowMask(panel);
    EXPECT_EQ(GetMaskControl()->MaskForm(), nullptr);
    EXPECT_TRUE(OwnedWindows().empty());
  }
}

// Asking for a mask over a hidden panel must leave the present one alone, so the panel's
// visibility has to be tested before the old mask is removed.
TEST_F(MaskTest, AShownMaskStaysWhenThePanelIsHiddenAndAskedAgain) {
  GetMaskControl()->ShowMask(panel);
  TMaskForm* mask = GetMaskControl()->MaskForm();
  panel->Hide();
  GetMaskControl()->ShowMask(panel);
  EXPECT_EQ(GetMaskControl()->MaskForm(), mask);
}

TEST_F(MaskTest, HideMaskDestroysTheMaskAndIsHarmlessWithout) {
  GetMaskControl()->HideMask();  // nothing to hide
  GetMaskControl()->ShowMask(panel);
  const win::HWND h = GetMaskControl()->MaskForm()->Handle();
  GetMaskControl()->HideMask();
  EXPECT_EQ(GetMaskControl()->MaskForm(), nullptr);
  EXPECT_FALSE(win::IsWindow(h));
  // The mask form must also leave the panel's component list, because an owner frees the
  // components still in it.
  EXPECT_EQ(panel->ComponentCount(), 0);
  GetMaskControl()->HideMask();
}

TEST_F(MaskTest, DestroyingThePanelWhileTheMaskIsShownDestroysTheMaskOnce) {
  GetMaskControl()->ShowMask(panel);
  const win::HWND h = GetMaskControl()->MaskForm()->Handle();
  EXPECT_EQ(panel->ComponentCount(), 1);  // the panel owns the mask form too
  panel->Free();
  // Keeps TearDown from freeing the panel a second time.
  panel = nullptr;
  EXPECT_EQ(GetMaskControl()->MaskForm(), nullptr);
  EXPECT_FALSE(win::IsWindow(h));
  GetMaskControl()->HideMask();  // nothing left: no second destruction
}

TEST_F(MaskTest, AMissingPictureLeavesNoMaskAndReachesTheCaller) {
  GetMaskControl()->ShowMask(panel);
  const win::HWND before = GetMaskControl()->MaskForm()->Handle();
  const fs::path elsewhere = fs::path(testing::TempDir()) / ("mask_none_" + std::to_string(::getpid()));
  // The folder exists but stays empty, so only the picture is missing when the next mask is made.
  fs::create_directories(elsewhere);
  win::SetProgramPathForTesting(win::FromUtf8((elsewhere / "vorlane").string()));
  EXPECT_THROW(GetMaskControl()->ShowMask(panel), vcl::EFOpenError);
  EXPECT_EQ(GetMaskControl()->MaskForm(), nullptr);
  EXPECT_FALSE(win::IsWindow(before));  // the old mask went before the new one failed
  EXPECT_TRUE(OwnedWindows().empty());
  EXPECT_EQ(panel->ComponentCount(), 0);
  fs::remove_all(elsewhere);
}

TEST_F(MaskTest, APanelWithoutRegionGivesAPlainRectangle) {
  win::SetWindowRgn(panel->Handle(), 0, win::TRUE);
  GetMaskControl()->ShowMask(panel);
  ASSERT_NE(GetMaskControl()->MaskForm(), nullptr);
  const win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
  // ERROR is the wanted answer here: it says that the window has no region.
  EXPECT_EQ(win::GetWindowRgn(GetMaskControl()->MaskForm()->Handle(), rgn), win::ERROR);
  win::DeleteObject(rgn);
}

}  // namespace
