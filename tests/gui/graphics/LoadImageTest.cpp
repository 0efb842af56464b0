// Loading image files into premultiplied 32-bit bitmaps: every image of the
// project's corpus (and of the shared PNG suite, where present) against
// libpng's own decoding, and damaged or missing files.
#include "gui/graphics/image.h"
#include "platform/winsys/Backend.h"
#include "platform/winsys/User.h"

#include "../../support/PngCorpus.h"
#include "../../support/PngReference.h"
#include "../../support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace gs;
namespace fs = std::filesystem;

namespace {

// A folder of its own for the files a test writes.
class TempFolder {
 public:
  // The process id in the name keeps test programs running side by side out of each other's files.
  TempFolder() : m_dir(fs::temp_directory_path() / ("vl_loadimage_" + std::to_string(::getpid()))) {
    fs::create_directories(m_dir);
  }
  // The error_code overload reports a failed removal without throwing, since an exception leaving
  // a destructor would end the program.
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  const fs::path& path() const { return m_dir; }
  // The stream closes when the function returns, so the file is complete before the caller hands
  // its path to the loader.
  fs::path Write(const std::string& name, const pngref::Bytes& bytes) const {
    std::ofstream out(m_dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return m_dir / name;
  }

 private:
  fs::path m_dir;
};

// A corpus image of 37 x 19 pixels, 8 bits a sample.
pngref::Bytes CorpusImage(int colorType) { return pngcorpus::Write(pngcorpus::Recipe{colorType, 8}); }

// Widens byte by byte without decoding UTF-8, so it suits ASCII paths.
std::u16string U16(const fs::path& p) {
  std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// Records the message boxes shown while it lives.
struct BoxRecorder {
  std::vector<std::pair<std::u16string, std::u16string>> boxes;
  win::MessageBoxHook previous;
  // The hook captures this, so the recorder must stay where it was built, and recorders that nest
  // must end in reverse order for each to put back the hook it found.
  BoxRecorder() {
    previous =
        win::SetMessageBoxHook([this](win::HWND, std::u16string_view text, std::u16string_view caption, win::UINT) {
          boxes.emplace_back(text, caption);
          // Answering IDOK lets the loader carry on as if the user had closed the box, so no test
          // waits for input.
          return int(win::IDOK);
        });
  }
  ~BoxRecorder() { win::SetMessageBoxHook(previous); }
};

// A bitmap that must end empty with the box, leaking nothing.
void ExpectCleanFailure(const fs::path& path) {
  SCOPED_TRACE(path.string());
  // The count is taken before the bitmap exists and again after the inner scope has destroyed it,
  // so any difference is a bitmap handle that the failed load left behind.
  std::size_t live = win::LiveGdiObjects(win::OBJ_BITMAP);
  {
    BoxRecorder recorder;
    vcl::TBitmap bitmap;
    LoadImageFile(U16(path), &bitmap);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.PixelFormat(), vcl::pf32bit);
    // This has to be fatal, because the next two lines index the first box.
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].first, u"Can not load image " + U16(path));
    EXPECT_EQ(recorder.boxes[0].second, u"LoadImage");
  }
  EXPECT_EQ(win::LiveGdiObjects(win::OBJ_BITMAP), live);
}

// Compares a loaded bitmap with libpng's expansion premultiplied by the
// floor rule; returns false (with failures added) on a difference.
void ExpectPicture(vcl::TBitmap& bitmap, const pngref::Picture& ref, int tolerance) {
  // A fatal check only leaves this helper, and the caller goes on. Sizes come first because the
  // loops below index the bitmap by the reference's dimensions.
  ASSERT_EQ(bitmap.Width(), int(ref.width));
  ASSERT_EQ(bitmap.Height(), int(ref.height));
  EXPECT_EQ(bitmap.PixelFormat(), vcl::pf32bit);
  EXPECT_EQ(bitmap.AlphaFormat(), vcl::afPremultiplied);
  for (std::uint32_t y = 0; y < ref.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(int(y)));
    for (std::uint32_t x = 0; x < ref.width; ++x) {
      // The reference is packed without row padding, with 3 or 4 bytes a pixel in red, green, blue
      // order, while the bitmap stores blue first.
      const std::uint8_t* r = &ref.pixels[(std::size_t(y) * ref.width + x) * ref.channels];
      int a = ref.channels == 4 ? r[3] : 255;
      // Integer division gives the floor: a colour of 200 with alpha 128 becomes 25600 / 255 =
      // 100. Without an alpha channel a is 255 and the colours pass through unchanged.
      const int expected[4] = {r[2] * a / 255, r[1] * a / 255, r[0] * a / 255, a};
      for (int ch = 0; ch < 4; ++ch) {
        // A 16-bit sample rounded differently by one moves the premultiplied
        // value by at most one as well.
        if (std::abs(row[4 * x + std::size_t(ch)] - expected[ch]) > tolerance) {
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": " << int(row[4 * x + std::size_t(ch)])
                        << " expected " << expected[ch];
          // One report is enough; a wrong picture would otherwise add a failure for nearly every
          // byte.
          return;
        }
      }
    }
  }
}

}  // namespace

TEST(LoadImage, EveryCorpusImageMatchesLibpng) {
  TempFolder dir;
  for (const auto& image : pngcorpus::Images()) {
    SCOPED_TRACE(image.name);
    // The reference decodes image.plain while the loader gets image.bytes, so both encodings have
    // to yield the same picture within the image's own tolerance.
    const pngref::Picture ref = pngref::Decode(image.plain);
    ASSERT_TRUE(ref.ok);
    BoxRecorder recorder;
    vcl::TBitmap bitmap;
    LoadImageFile(U16(dir.Write(image.name + ".png", image.bytes)), &bitmap);
    EXPECT_TRUE(recorder.boxes.empty());
    ExpectPicture(bitmap, ref, image.tolerance);
  }
}

TEST(LoadImage, OpaqueFilesGiveFullAlphaAndTransparentOnesArePremultiplied) {
  TempFolder dir;
  vcl::TBitmap opaque, transparent;
  LoadImageFile(U16(dir.Write("rgb.png", CorpusImage(PNG_COLOR_TYPE_RGB))), &opaque);
  ASSERT_FALSE(opaque.Empty());
  for (int y = 0; y < opaque.Height(); ++y)
    for (int x = 0; x < opaque.Width(); ++x) ASSERT_EQ(static_cast<std::uint8_t*>(opaque.ScanLine(y))[4 * x + 3], 255);
  LoadImageFile(U16(dir.Write("rgba.png", CorpusImage(PNG_COLOR_TYPE_RGB_ALPHA))), &transparent);
  ASSERT_FALSE(transparent.Empty());
  bool sawPartial = false;
  for (int y = 0; y < transparent.Height(); ++y)
    for (int x = 0; x < transparent.Width(); ++x) {
      const std::uint8_t* p = static_cast<std::uint8_t*>(transparent.ScanLine(y)) + 4 * x;
      // No colour of a premultiplied pixel can exceed its alpha. Straight colours, such as 200
      // with alpha 128, would break this.
      ASSERT_LE(p[0], p[3]);
      ASSERT_LE(p[1], p[3]);
      ASSERT_LE(p[2], p[3]);
      sawPartial |= p[3] > 0 && p[3] < 255;
    }
  // Under full alpha the comparisons above hold for any colour, so the test needs at least one
  // partly transparent pixel to mean something.
  EXPECT_TRUE(sawPartial);
}

TEST(LoadImage, DamagedCorpusFilesFailCleanlyOrGiveTheRightPicture) {
  TempFolder dir;
  int refused = 0, total = 0;
  for (const auto& damaged : pngcorpus::DamagedFiles()) {
    SCOPED_TRACE(damaged.name);
    // The counter gives each damaged file its own name and also serves as the total for the final
    // ratio.
    const fs::path file = dir.Write("damaged" + std::to_string(total++) + ".png", damaged.bytes);
    std::size_t live = win::LiveGdiObjects(win::OBJ_BITMAP);
    {
      BoxRecorder recorder;
      vcl::TBitmap bitmap;
      LoadImageFile(U16(file), &bitmap);
      // Either outcome is accepted here, but it must be consistent: an empty bitmap comes with
      // exactly one box, a picture with none.
      if (bitmap.Empty()) {
        EXPECT_EQ(recorder.boxes.size(), 1u);
        ++refused;
      } else {
        EXPECT_TRUE(recorder.boxes.empty());
        // What a loaded picture is compared with depends on the damage: Fail allows none,
        // FailOrWhole demands the undamaged source's picture, and FailOrSame demands what libpng
        // makes of the damaged bytes themselves.
        switch (damaged.expect) {
          case pngcorpus::Expect::Fail: ADD_FAILURE() << "loaded a picture"; break;
          case pngcorpus::Expect::FailOrWhole:
            ExpectPicture(bitmap, pngref::Decode(damaged.source->plain), damaged.source->tolerance);
            break;
          case pngcorpus::Expect::FailOrSame: {
            const pngref::Picture ref = pngref::Decode(damaged.bytes);
            ASSERT_TRUE(ref.ok) << "a picture where libpng makes none";
            ExpectPicture(bitmap, ref, damaged.source->tolerance);
            break;
          }
        }
      }
    }
    EXPECT_EQ(win::LiveGdiObjects(win::OBJ_BITMAP), live);
  }
  // More than half must be refused, so with 11 files at least 6. An empty list fails as well,
  // since 0 is not greater than 0.
  EXPECT_GT(refused, total / 2);
}

TEST(LoadImage, MissingEmptyTruncatedAndDirectoryPathsFail) {
  TempFolder folder;
  const fs::path& dir = folder.path();
  const pngref::Bytes good = CorpusImage(PNG_COLOR_TYPE_RGB_ALPHA);
  auto write = [&](const char* name, const pngref::Bytes& bytes) { return folder.Write(name, bytes); };
  ExpectCleanFailure(dir / "missing.png");
  ExpectCleanFailure(write("empty.png", {}));
  ExpectCleanFailure(write("half.png", pngref::Bytes(good.begin(), good.begin() + long(good.size() / 2))));
  // The first 33 bytes are the 8-byte signature and the 25-byte IHDR chunk, so the dimensions are
  // known but no image data follows.
  ExpectCleanFailure(write("header-only.png", pngref::Bytes(good.begin(), good.begin() + 33)));
  ExpectCleanFailure(write("not-a-png.png", pngref::Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}));
  // The folder itself is passed as a path: it exists but holds no file contents to read.
  ExpectCleanFailure(dir);
}

TEST(LoadImage, ReplacesWhatTheBitmapHeld) {
  TempFolder dir;
  vcl::TBitmap bitmap;
  // Starting from another size and format shows that the loader sets both itself and does not
  // depend on a fresh bitmap.
  bitmap.SetPixelFormat(vcl::pf24bit);
  bitmap.SetSize(3, 3);
  LoadImageFile(U16(dir.Write("gray.png", CorpusImage(PNG_COLOR_TYPE_GRAY))), &bitmap);
  EXPECT_EQ(bitmap.Width(), 37);
  EXPECT_EQ(bitmap.PixelFormat(), vcl::pf32bit);
  EXPECT_EQ(bitmap.AlphaFormat(), vcl::afPremultiplied);
}

#ifdef VORLANE_TESTDATA
// The shared PNG suite, where the build found it beside the project.
TEST(LoadImage, EveryPngSuiteImageMatchesLibpng) {
  auto files = pngref::SuiteFiles(VORLANE_TESTDATA);
  // Guards against a folder that is found but nearly empty, where the loop would pass without
  // testing much.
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

TEST(LoadImage, DamagedSuiteFilesFailCleanlyOrGiveTheRightPicture) {
  int loaded = 0, refused = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(VORLANE_TESTDATA) / "png-bad")) {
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
        // Where libpng decodes the damaged file, the pixels must agree exactly; no tolerance is
        // granted here.
        if (ref.ok) ExpectPicture(bitmap, ref, 0);
        ++loaded;
      }
    }
    EXPECT_EQ(win::LiveGdiObjects(win::OBJ_BITMAP), live);
  }
  // At least one file has to be refused, so the run cannot pass on an empty folder or with a
  // loader that accepts everything.
  EXPECT_GT(refused, 0);
}
#endif
