// Loading image files into premultiplied 32-bit bitmaps: every PngSuite image
// against libpng's own decoding, and damaged or missing files.
#include "gui/graphics/image.h"
#include "platform/winsys/Backend.h"
#include "platform/winsys/User.h"

#include "../../support/PngReference.h"
#include "../../support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace gs;
namespace fs = std::filesystem;

namespace {

const fs::path kTestData = VORLANE_TESTDATA;

std::u16string U16(const fs::path& p) {
  std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// Records the message boxes shown while it lives.
struct BoxRecorder {
  std::vector<std::pair<std::u16string, std::u16string>> boxes;
  win::MessageBoxHook previous;
  BoxRecorder() {
    previous = win::SetMessageBoxHook([this](win::HWND, std::u16string_view text, std::u16string_view caption, win::UINT) {
      boxes.emplace_back(text, caption);
      return int(win::IDOK);
    });
  }
  ~BoxRecorder() { win::SetMessageBoxHook(previous); }
};

// A bitmap that must end empty with the box, leaking nothing.
void ExpectCleanFailure(const fs::path& path) {
  SCOPED_TRACE(path.string());
  std::size_t live = win::LiveGdiObjects(win::OBJ_BITMAP);
  {
    BoxRecorder recorder;
    vcl::TBitmap bitmap;
    LoadImageFile(U16(path), &bitmap);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.PixelFormat(), vcl::pf32bit);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].first, u"Can not load image " + U16(path));
    EXPECT_EQ(recorder.boxes[0].second, u"LoadImage");
  }
  EXPECT_EQ(win::LiveGdiObjects(win::OBJ_BITMAP), live);
}

// Compares a loaded bitmap with libpng's expansion premultiplied by the
// floor rule; returns false (with failures added) on a difference.
void ExpectPicture(vcl::TBitmap& bitmap, const pngref::Picture& ref, int tolerance) {
  ASSERT_EQ(bitmap.Width(), int(ref.width));
  ASSERT_EQ(bitmap.Height(), int(ref.height));
  EXPECT_EQ(bitmap.PixelFormat(), vcl::pf32bit);
  EXPECT_EQ(bitmap.AlphaFormat(), vcl::afPremultiplied);
  for (std::uint32_t y = 0; y < ref.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(int(y)));
    for (std::uint32_t x = 0; x < ref.width; ++x) {
      const std::uint8_t* r = &ref.pixels[(std::size_t(y) * ref.width + x) * ref.channels];
      int a = ref.channels == 4 ? r[3] : 255;
      const int expected[4] = {r[2] * a / 255, r[1] * a / 255, r[0] * a / 255, a};
      for (int ch = 0; ch < 4; ++ch) {
        // A 16-bit sample rounded differently by one moves the premultiplied
        // value by at most one as well.
        if (std::abs(row[4 * x + std::size_t(ch)] - expected[ch]) > tolerance) {
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": " << int(row[4 * x + std::size_t(ch)])
                        << " expected " << expected[ch];
          return;
        }
      }
    }
  }
}

}  // namespace

TEST(LoadImage, EveryPngSuiteImageMatchesLibpng) {
  REQUIRE_TEST_DATA();
  auto files = pngref::SuiteFiles(kTestData);
  ASSERT_GT(files.size(), 50u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    pngref::Picture ref = pngref::DecodeSuiteFile(file);
    ASSERT_TRUE(ref.ok) << "the reference decodes every suite image";
    BoxRecorder recorder;
    vcl::TBitmap bitmap;
    LoadImageFile(U16(file), &bitmap);
    EXPECT_TRUE(recorder.boxes.empty());
    ExpectPicture(bitmap, ref, pngref::SuiteTolerance(file));
  }
}

TEST(LoadImage, OpaqueFilesGiveFullAlphaAndTransparentOnesArePremultiplied) {
  REQUIRE_TEST_DATA();
  vcl::TBitmap opaque, transparent;
  LoadImageFile(U16(kTestData / "pngsuite/basn2c08.png"), &opaque);
  ASSERT_FALSE(opaque.Empty());
  for (int y = 0; y < opaque.Height(); ++y)
    for (int x = 0; x < opaque.Width(); ++x) ASSERT_EQ(static_cast<std::uint8_t*>(opaque.ScanLine(y))[4 * x + 3], 255);
  LoadImageFile(U16(kTestData / "pngsuite/basn6a08.png"), &transparent);
  ASSERT_FALSE(transparent.Empty());
  bool sawPartial = false;
  for (int y = 0; y < transparent.Height(); ++y)
    for (int x = 0; x < transparent.Width(); ++x) {
      const std::uint8_t* p = static_cast<std::uint8_t*>(transparent.ScanLine(y)) + 4 * x;
      ASSERT_LE(p[0], p[3]);
      ASSERT_LE(p[1], p[3]);
      ASSERT_LE(p[2], p[3]);
      sawPartial |= p[3] > 0 && p[3] < 255;
    }
  EXPECT_TRUE(sawPartial);
}

TEST(LoadImage, DamagedFilesFailCleanlyOrGiveTheRightPicture) {
  REQUIRE_TEST_DATA();
  int loaded = 0, refused = 0;
  for (const auto& entry : fs::directory_iterator(kTestData / "png-bad")) {
    const fs::path& file = entry.path();
    SCOPED_TRACE(file.filename().string());
    std::size_t live = win::LiveGdiObjects(win::OBJ_BITMAP);
    {
      BoxRecorder recorder;
      vcl::TBitmap bitmap;
      LoadImageFile(U16(file), &bitmap);
      if (bitmap.Empty()) {
        EXPECT_EQ(recorder.boxes.size(), 1u);
        ++refused;
      } else {
        EXPECT_TRUE(recorder.boxes.empty());
        // Whatever loads must be what libpng itself makes of the file.
        pngref::Picture ref = pngref::Decode(pngref::ReadFile(file));
        if (ref.ok) ExpectPicture(bitmap, ref, 0);
        ++loaded;
      }
    }
    EXPECT_EQ(win::LiveGdiObjects(win::OBJ_BITMAP), live);
  }
  EXPECT_GT(refused, 0);
}

TEST(LoadImage, MissingEmptyTruncatedAndDirectoryPathsFail) {
  REQUIRE_TEST_DATA();
  fs::path dir = fs::temp_directory_path() / ("vl_loadimage_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  pngref::Bytes good = pngref::ReadFile(kTestData / "pngsuite/basn6a08.png");
  auto write = [&](const char* name, const pngref::Bytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return dir / name;
  };
  ExpectCleanFailure(dir / "missing.png");
  ExpectCleanFailure(write("empty.png", {}));
  ExpectCleanFailure(write("half.png", pngref::Bytes(good.begin(), good.begin() + long(good.size() / 2))));
  ExpectCleanFailure(write("header-only.png", pngref::Bytes(good.begin(), good.begin() + 33)));
  ExpectCleanFailure(write("not-a-png.png", pngref::Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}));
  ExpectCleanFailure(dir);
  fs::remove_all(dir);
}

TEST(LoadImage, ReplacesWhatTheBitmapHeld) {
  REQUIRE_TEST_DATA();
  vcl::TBitmap bitmap;
  bitmap.SetPixelFormat(vcl::pf24bit);
  bitmap.SetSize(3, 3);
  LoadImageFile(U16(kTestData / "pngsuite/basn0g08.png"), &bitmap);
  EXPECT_EQ(bitmap.Width(), 32);
  EXPECT_EQ(bitmap.PixelFormat(), vcl::pf32bit);
  EXPECT_EQ(bitmap.AlphaFormat(), vcl::afPremultiplied);
}
