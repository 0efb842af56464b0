/*
 * Checks how PNG data becomes a bitmap with straight alpha, both from a path through LoadPngFile
 * and from a stream through PngManager::ReadPng. The fixture gives each test a folder, its Write
 * stores encoded bytes there, and Pixels flattens the resulting bitmap for comparison. Small
 * images have their expected bytes spelled out, while corpus and suite images are held to libpng's
 * own decoding, reordered by Expected. A stream must be rewound before ReadPng, and the format a
 * bitmap has beforehand influences the one it ends with.
 */
#include "gui/graphics/PngReader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../support/PngCorpus.h"
#include "../../support/PngReference.h"
#include "../../support/TestData.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Streams.h"

namespace {

namespace fs = std::filesystem;
using pngref::Bytes;

// A PNG in memory, written by libpng itself.
Bytes MakePng(std::uint32_t width, std::uint32_t height, bool alpha, const Bytes& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no output buffer libpng only reports the size needed; the second call then writes into a
  // buffer of that size.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

class PngReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests running in parallel out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("vl_png_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::u16string Write(const std::string& name, const Bytes& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return win::FromUtf8((dir_ / name).string());
  }

  // Gathers the rows top to bottom and takes only the pixel bytes of each, so padding at a row's
  // end never enters a comparison.
  static Bytes Pixels(vcl::TBitmap& bmp) {
    const int step = bmp.PixelFormat() == vcl::pf32bit ? 4 : 3;
    Bytes out;
    for (int y = 0; y < bmp.Height(); ++y) {
      const auto* row = static_cast<const std::uint8_t*>(bmp.ScanLine(y));
      out.insert(out.end(), row, row + bmp.Width() * step);
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(PngReaderTest, StraightAlphaWithTransparentPixelsBlack) {
  const auto path = Write("rgba.png", MakePng(3, 1, true, {200, 100, 50, 0, 200, 100, 50, 128, 1, 2, 3, 255}));
  vcl::TBitmap bmp;
  gs::LoadPngFile(path, &bmp);
  EXPECT_EQ(bmp.PixelFormat(), vcl::pf32bit);
  ASSERT_EQ(bmp.Width(), 3);
  ASSERT_EQ(bmp.Height(), 1);
  // Alpha 0 turns the first pixel fully black. The second keeps 200, 100, 50 unmultiplied beside
  // alpha 128, with only the byte order reversed.
  EXPECT_EQ(Pixels(bmp), (Bytes{0, 0, 0, 0, 50, 100, 200, 128, 3, 2, 1, 255}));
}

TEST_F(PngReaderTest, DestinationFormatDecidesThePixelSize) {
  const Bytes rgba = MakePng(2, 1, true, {200, 100, 50, 0, 10, 20, 30, 40});
  const Bytes rgb = MakePng(2, 1, false, {200, 100, 50, 10, 20, 30});
  // A 32-bit destination stays 32-bit and gets alpha 255 from an opaque file; the other formats
  // tried end as 24-bit. There the pixel with alpha 0 keeps its colours instead of turning black.
  struct Case {
    const Bytes* file;
    vcl::TPixelFormat before;
    vcl::TPixelFormat after;
    Bytes pixels;
  } cases[] = {
      {&rgb, vcl::pf32bit, vcl::pf32bit, {50, 100, 200, 255, 30, 20, 10, 255}},
      {&rgba, vcl::pf24bit, vcl::pf24bit, {50, 100, 200, 30, 20, 10}},  // colours as they are
      {&rgba, vcl::pfDevice, vcl::pf24bit, {50, 100, 200, 30, 20, 10}},
      {&rgb, vcl::pf8bit, vcl::pf24bit, {50, 100, 200, 30, 20, 10}},
  };
  for (const auto& c : cases) {
    vcl::TBitmap bmp;
    bmp.SetPixelFormat(c.before);
    vcl::TMemoryStream stream;
    stream.WriteBuffer(c.file->data(), std::int64_t(c.file->size()));
    // Writing leaves the position at the end, where the reader would find no data.
    stream.SetPosition(0);
    ASSERT_TRUE(gs::GetPngManager().ReadPng(&stream, &bmp));
    EXPECT_EQ(bmp.PixelFormat(), c.after);
    EXPECT_EQ(Pixels(bmp), c.pixels);
  }
}

TEST_F(PngReaderTest, UnreadableFilesLeaveTheBitmapAsItWas) {
  const Bytes good = MakePng(4, 4, false, Bytes(48, 7));
  Bytes badCrc = good;
  for (const auto& c : pngcorpus::Chunks(good))
    if (c.type == "IDAT") badCrc[c.end() - 1] ^= 1;
  const Bytes bad[] = {Bytes{}, Bytes{'n', 'o', 't'}, Bytes(good.begin(), good.begin() + long(good.size() / 2)),
                       badCrc};
  int i = 0;
  for (const Bytes& bytes : bad) {
    vcl::TBitmap bmp(2, 2);
    bmp.SetPixelFormat(vcl::pf32bit);
    // Fills the second row, 2 pixels of 4 bytes, with a pattern, so that a cleared or partly
    // overwritten bitmap shows up against the snapshot taken next.
    std::memset(bmp.ScanLine(1), 0x5A, 8);
    const Bytes before = Pixels(bmp);
    gs::LoadPngFile(Write("bad" + std::to_string(i++) + ".png", bytes), &bmp);
    EXPECT_EQ(bmp.Width(), 2);
    EXPECT_EQ(bmp.Height(), 2);
    EXPECT_EQ(Pixels(bmp), before);
  }
  // A new bitmap stays empty.
  vcl::TBitmap empty;
  gs::LoadPngFile(Write("empty.png", {}), &empty);
  EXPECT_TRUE(empty.Empty());
}

TEST_F(PngReaderTest, FilesThatCannotBeOpenedRaiseTheStreamError) {
  vcl::TBitmap bmp;
  // A path that cannot be opened raises an exception, whereas a file that opens but does not
  // decode returns quietly, as the previous test expects.
  EXPECT_THROW(gs::LoadPngFile(win::FromUtf8((dir_ / "missing.png").string()), &bmp), vcl::EFOpenError);
  EXPECT_THROW(gs::LoadPngFile(win::FromUtf8(dir_.string()), &bmp), vcl::EFOpenError);
}

TEST_F(PngReaderTest, OneBindingPerProcess) {
  gs::PngManager& first = gs::GetPngManager();
  ASSERT_NE(first.Module(), nullptr);
  vcl::TBitmap a, b;
  const auto path = Write("x.png", MakePng(1, 1, false, {1, 2, 3}));
  gs::LoadPngFile(path, &a);
  gs::LoadPngFile(path, &b);
  // Loading files must neither replace the shared manager nor load its library again, so object
  // and module are compared with those seen at the start.
  EXPECT_EQ(&gs::GetPngManager(), &first);
  EXPECT_EQ(gs::GetPngManager().Module(), first.Module());
  EXPECT_EQ(Pixels(b), (Bytes{3, 2, 1, 255}));
}

TEST_F(PngReaderTest, WithoutTheLibraryNothingIsRead) {
  // A library that cannot be loaded does not make the constructor throw. It shows as a null
  // module, and ReadPng then returns false even for a valid file.
  gs::PngManager missing(u"/nonexistent/Pixolo.dll");
  EXPECT_EQ(missing.Module(), nullptr);
  const Bytes png = MakePng(1, 1, false, {1, 2, 3});
  vcl::TMemoryStream stream;
  stream.WriteBuffer(png.data(), std::int64_t(png.size()));
  stream.SetPosition(0);
  vcl::TBitmap bmp;
  EXPECT_FALSE(missing.ReadPng(&stream, &bmp));
  EXPECT_TRUE(bmp.Empty());
}

// The bitmap's view of libpng's expansion: BGRA, transparent pixels black.
Bytes Expected(const pngref::Picture& want) {
  Bytes expected;
  for (std::size_t i = 0; i < want.pixels.size(); i += want.channels) {
    // Pictures without an alpha channel count as opaque. Colours are only reordered, not
    // multiplied: 200, 100, 50, 128 becomes 50, 100, 200, 128.
    const std::uint8_t a = want.channels == 4 ? want.pixels[i + 3] : 255;
    if (a == 0) {
      expected.insert(expected.end(), {0, 0, 0, 0});
    } else {
      expected.insert(expected.end(), {want.pixels[i + 2], want.pixels[i + 1], want.pixels[i], a});
    }
  }
  return expected;
}

// Gives the largest difference between bytes at the same position. It stops at the shorter input,
// so the sizes have to be checked first.
int Worst(const Bytes& a, const Bytes& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

TEST_F(PngReaderTest, EveryCorpusImage) {
  for (const auto& image : pngcorpus::Images()) {
    SCOPED_TRACE(image.name);
    const pngref::Picture want = pngref::Decode(image.plain);
    ASSERT_TRUE(want.ok);
    vcl::TMemoryStream stream;
    stream.WriteBuffer(image.bytes.data(), std::int64_t(image.bytes.size()));
    stream.SetPosition(0);
    vcl::TBitmap bmp;
    // Asking for 32 bits makes ReadPng deliver alpha, which Expected's four bytes a pixel need.
    bmp.SetPixelFormat(vcl::pf32bit);
    ASSERT_TRUE(gs::GetPngManager().ReadPng(&stream, &bmp));
    ASSERT_EQ(bmp.Width(), int(want.width));
    ASSERT_EQ(bmp.Height(), int(want.height));
    const Bytes got = Pixels(bmp), expected = Expected(want);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_LE(Worst(got, expected), image.tolerance);
  }
}

#ifdef VORLANE_TESTDATA
// The shared PNG suite, where the build found it beside the project.
TEST_F(PngReaderTest, EverySuiteImage) {
  for (const auto& file : pngref::SuiteFiles(VORLANE_TESTDATA)) {
    SCOPED_TRACE(file.filename().string());
    const pngref::Picture want = pngref::DecodeSuiteFile(file);
    ASSERT_TRUE(want.ok);
    vcl::TBitmap bmp;
    gs::LoadPngFile(win::FromUtf8(file.string()), &bmp);
    ASSERT_EQ(bmp.Width(), int(want.width));
    ASSERT_EQ(bmp.Height(), int(want.height));
    const Bytes expected = Expected(want);
    const Bytes got = Pixels(bmp);
    // Equal sizes also confirm four bytes a pixel, and they keep the loop below from reading past
    // the end of expected.
    ASSERT_EQ(got.size(), expected.size());
    const int tolerance = pngref::SuiteTolerance(file);
    int worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
    EXPECT_LE(worst, tolerance);
  }
}

#endif

}  // namespace
