// Pictures that are not what they claim, through both readers: the image
// loader (skins) and Pixolo.dll (the mask picture). Both refuse the same
// sizes, and neither waits on a FIFO.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../support/Hostile.h"
#include "../../support/PngReference.h"
#include "gui/graphics/ImageDecoder.h"
#include "gui/graphics/PngReader.h"
#include "platform/base/Strings.h"
#include "platform/gdi/Gdi.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Graphics.h"

namespace {

namespace fs = std::filesystem;
using pngref::Bytes;

// A signature, an IHDR for an 8-bit RGBA image of the size given and an IDAT
// holding only a zlib header: 8 + 25 + 14 bytes that claim any size.
Bytes ClaimedSize(std::uint32_t width, std::uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const std::size_t start = b.size() + 4;
  pngref::PutU32(b, 13);
  for (char c : std::string("IHDR")) b.push_back(std::uint8_t(c));
  pngref::PutU32(b, width);
  pngref::PutU32(b, height);
  for (std::uint8_t v : {8, 6, 0, 0, 0}) b.push_back(v);
  pngref::PutU32(b, pngref::Crc(b, start));
  const Bytes idat = {0, 0, 0, 2, 'I', 'D', 'A', 'T', 0x78, 0x9C};
  const std::size_t idatStart = b.size() + 4;
  b.insert(b.end(), idat.begin(), idat.end());
  pngref::PutU32(b, pngref::Crc(b, idatStart));
  return b;
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

class HostileImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vl_himg_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return (dir_ / name).string();
  }

  fs::path dir_;
};

TEST_F(HostileImageTest, AFifoIsNotWaitedOnByEitherReader) {
  const std::string fifo = (dir_ / "big_bg02_for_tuning.png").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  win::HBITMAP decoded{1};
  EXPECT_TRUE(hostile::ReturnsWithoutAWriter([&] { decoded = gs::DecodeImageFile(win::FromUtf8(fifo)); }, fifo));
  EXPECT_FALSE(decoded);
  // Through Pixolo.dll it cannot be opened, as a missing file cannot.
  bool threw = false;
  EXPECT_TRUE(hostile::ReturnsWithoutAWriter(
      [&] {
        vcl::TBitmap bmp;
        try {
          gs::LoadPngFile(win::FromUtf8(fifo), &bmp);
        } catch (const vcl::EFOpenError&) {
          threw = true;
        }
      },
      fifo));
  EXPECT_TRUE(threw);
  EXPECT_FALSE(gs::DecodeImageFile(u"/dev/zero"));
  vcl::TBitmap bmp;
  EXPECT_THROW(gs::LoadPngFile(u"/dev/zero", &bmp), vcl::EFOpenError);
}

TEST_F(HostileImageTest, HeadersClaimingTooManyPixelsAreRefusedBeforeAllocating) {
  const long before = PeakKilobytes();
  struct Case {
    std::uint32_t w, h;
  } cases[] = {{16384, 16384}, {4097, 4096}, {PIXOLO_MAX_PIXELS + 1, 1}, {1, 32769}, {32768, 32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    const std::string path = Write("claim.png", ClaimedSize(c.w, c.h));
    ASSERT_EQ(fs::file_size(path), 47u);
    EXPECT_FALSE(gs::DecodeImageFile(win::FromUtf8(path)));
    vcl::TBitmap bmp;
    gs::LoadPngFile(win::FromUtf8(path), &bmp);
    EXPECT_TRUE(bmp.Empty());
  }
  // Neither reader took the memory the headers asked for (a gigabyte for the
  // first one alone).
  EXPECT_LT(PeakKilobytes() - before, 128L * 1024);
}

}  // namespace
