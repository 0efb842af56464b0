/*
 * Checks the PNG reading and writing functions that Pixolo.dll exports, calling them through
 * function pointers looked up at run time. Files live in memory: the DLL pulls bytes through a
 * read callback and pushes them through a write callback, each handed its stream as an opaque
 * context pointer. Decode turns one read into a Picture and releases the DLL's buffers, so most
 * tests just compare two Pictures, one of them often from the pngref reference decoder. Other
 * tests feed damaged files, oversized headers and misbehaving callbacks, and expect a zero return
 * with no rows left behind.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/PngCorpus.h"
#include "../support/PngReference.h"
#include "../support/TestData.h"
#include "platform/base/Module.h"
#include "vorlane/pixolo.h"

namespace {

namespace fs = std::filesystem;
using pngref::Bytes;
using pngref::Crc;
using pngref::PutU32;
using pngref::ReadFile;

// Pixolo.dll as the panel binds it: by name, from the program folder.
struct Pixolo {
  // Members are initialised in the order of declaration, so the module must stay first: the
  // lookups below use its handle.
  win::HMODULE module = win::LoadLibraryA(VORLANE_STAGE "/Pixolo.dll");
  ReadPngExProc read = reinterpret_cast<ReadPngExProc>(win::GetProcAddress(module, "ReadPngEx"));
  FreePngDataProc free = reinterpret_cast<FreePngDataProc>(win::GetProcAddress(module, "FreePngData"));
  WritePngExProc write = reinterpret_cast<WritePngExProc>(win::GetProcAddress(module, "WritePngEx"));
  AllocatePngDataProc allocate = reinterpret_cast<AllocatePngDataProc>(win::GetProcAddress(module, "AllocatePngData"));
};

// The library is loaded once, on the first call, and every test then shares the same handle and
// pointers.
const Pixolo& Dll() {
  static const Pixolo dll;
  return dll;
}

// Read position over bytes it does not own; the vector must outlive the read that uses it.
struct MemoryStream {
  const Bytes* bytes;
  std::size_t pos = 0;
};

std::int32_t ReadMemory(void* ctx, void* buffer, std::int32_t count) {
  auto* s = static_cast<MemoryStream*>(ctx);
  // Hands out at most what is left: with 10 bytes, pos at 8 and a count of 4, it copies 2 and
  // returns 2. At the end it returns 0.
  const std::size_t n = std::min<std::size_t>(std::size_t(count), s->bytes->size() - s->pos);
  if (n > 0) std::memcpy(buffer, s->bytes->data() + s->pos, n);
  s->pos += n;
  return std::int32_t(n);
}

std::int32_t WriteMemory(void* ctx, const void* buffer, std::int32_t count) {
  auto* out = static_cast<Bytes*>(ctx);
  const auto* b = static_cast<const std::uint8_t*>(buffer);
  out->insert(out->end(), b, b + count);
  // Returning the full count tells the writer that everything was taken; a callback that returns 0
  // makes the write fail.
  return count;
}

using pngref::Picture;

Picture Decode(const Bytes& bytes) {
  MemoryStream stream{&bytes};
  PngData data;
  // Filled with a non-zero pattern so that the null rows and zero width expected after a failure
  // can only come from the DLL itself.
  std::memset(&data, 0xCD, sizeof data);
  Picture pic;
  pic.ok = Dll().read(&data, ReadMemory, &stream) != 0;
  if (!pic.ok) {
    // A failed read leaves nothing to release.
    EXPECT_EQ(data.rows, nullptr);
    EXPECT_EQ(data.width, 0u);
    return pic;
  }
  EXPECT_EQ(data.bitDepth, 8u);
  EXPECT_TRUE(data.colorType == PIXOLO_COLOR_RGB || data.colorType == PIXOLO_COLOR_RGBA);
  pic.width = data.width;
  pic.height = data.height;
  pic.channels = data.colorType == PIXOLO_COLOR_RGBA ? 4 : 3;
  // Rows carry no padding: a 37-pixel RGB row is 111 bytes.
  EXPECT_EQ(data.rowBytes, pic.width * pic.channels);
  // Rows are reached through their pointers and joined into one tight buffer, so nothing here
  // relies on how the DLL lays them out in memory.
  for (std::uint32_t r = 0; r < data.height; ++r)
    pic.pixels.insert(pic.pixels.end(), data.rows[r], data.rows[r] + pic.width * pic.channels);
  // The pixels are already copied, so the DLL's buffers can go; a successful free returns non-zero
  // and clears rows.
  EXPECT_NE(Dll().free(&data), 0);
  EXPECT_EQ(data.rows, nullptr);
  return pic;
}

TEST(Pixolo, ExportsEveryEntryPoint) {
  ASSERT_NE(Dll().module, nullptr);
  EXPECT_NE(Dll().read, nullptr);
  EXPECT_NE(Dll().free, nullptr);
  EXPECT_NE(Dll().write, nullptr);
  EXPECT_NE(Dll().allocate, nullptr);
}

// The project's own corpus: every image as libpng expands its plain twin.
TEST(Pixolo, EveryCorpusImageMatchesLibpngsExpansion) {
  ASSERT_NE(Dll().read, nullptr);
  for (const auto& image : pngcorpus::Images()) {
    SCOPED_TRACE(image.name);
    ASSERT_FALSE(image.bytes.empty());
    const Picture want = pngref::Decode(image.plain);
    ASSERT_TRUE(want.ok);
    const Picture got = Decode(image.bytes);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    ASSERT_EQ(got.channels, want.channels);
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    // Tracks the largest difference of any single sample, which must stay within the image's own
    // tolerance.
    int worst = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i)
      worst = std::max(worst, std::abs(int(got.pixels[i]) - int(want.pixels[i])));
    EXPECT_LE(worst, image.tolerance);
  }
}

TEST(Pixolo, DamagedCorpusFilesFailCleanly) {
  ASSERT_NE(Dll().read, nullptr);
  // Decoded undamaged sources, keyed by address, so that several damaged files made from one
  // source decode it only once.
  std::map<const pngcorpus::Image*, Picture> whole;
  int failed = 0, total = 0;
  for (const auto& damaged : pngcorpus::DamagedFiles()) {
    SCOPED_TRACE(damaged.name);
    ++total;
    const Picture got = Decode(damaged.bytes);
    if (!got.ok) {
      ++failed;
      continue;
    }
    // Reached only when the DLL did return a picture; a refusal is accepted for every kind of
    // damage.
    switch (damaged.expect) {
      case pngcorpus::Expect::Fail: ADD_FAILURE() << "read a picture"; break;
      // The damage may go unnoticed, but then the picture must equal that of the undamaged source.
      case pngcorpus::Expect::FailOrWhole: {
        auto it = whole.find(damaged.source);
        if (it == whole.end()) it = whole.emplace(damaged.source, Decode(damaged.source->bytes)).first;
        ASSERT_TRUE(it->second.ok);
        EXPECT_EQ(got.width, it->second.width);
        EXPECT_EQ(got.height, it->second.height);
        EXPECT_EQ(got.pixels, it->second.pixels);
        break;
      }
      // Here the reference decodes the damaged bytes themselves, since the damage may validly
      // change the picture.
      case pngcorpus::Expect::FailOrSame: {
        const Picture want = pngref::Decode(damaged.bytes);
        ASSERT_TRUE(want.ok) << "a picture where libpng makes none";
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.pixels, want.pixels);
        break;
      }
    }
  }
  // More than half must be refused, so a reader that lets most damage through fails. With 7 files,
  // 7 / 2 is 3 and at least 4 must fail; an empty corpus fails too, as 0 is not greater than 0.
  EXPECT_GT(failed, total / 2);
  // Empty, not a PNG, only a signature.
  for (const Bytes& bytes :
       {Bytes{}, Bytes{'G', 'I', 'F', '8', '9', 'a'}, Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}})
    EXPECT_FALSE(Decode(bytes).ok);
}

TEST(Pixolo, TruncatedFilesFailOrGiveTheWholePicture) {
  for (const auto& image : pngcorpus::DamageSources()) {
    const Bytes& bytes = image.bytes;
    const Picture full = Decode(bytes);
    ASSERT_TRUE(full.ok) << image.name;
    // Ends up as the end of the last IDAT chunk, since each later one overwrites it.
    std::size_t dataEnd = 0;
    for (const auto& c : pngcorpus::Chunks(bytes))
      if (c.type == "IDAT") dataEnd = c.end();
    // Cuts at 0, 3, 6 and so on, which keeps the number of decodes to a third of the file size.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 3) {
      const Picture part = Decode(Bytes(bytes.begin(), bytes.begin() + long(cut)));
      if (!part.ok) continue;
      // Only a file cut after its image data can still give the picture.
      EXPECT_GE(cut, dataEnd) << image.name << " cut at " << cut;
      EXPECT_EQ(part.pixels, full.pixels) << image.name << " cut at " << cut;
    }
  }
}

#ifdef VORLANE_TESTDATA
// The shared PNG suite, where the build found it beside the project.
TEST(Pixolo, EverySuiteImageMatchesLibpngsExpansion) {
  ASSERT_NE(Dll().read, nullptr);
  const auto files = pngref::SuiteFiles(VORLANE_TESTDATA);
  // Keeps the loop below from passing on an empty or incomplete folder.
  ASSERT_GE(files.size(), 50u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const Bytes bytes = ReadFile(file);
    const Picture got = Decode(bytes);
    const Picture want = pngref::DecodeSuiteFile(file);
    ASSERT_TRUE(want.ok);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    ASSERT_EQ(got.channels, want.channels);
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    // Both scale 16-bit samples to 8 bits, possibly rounding differently.
    const int tolerance = pngref::SuiteTolerance(file);
    int worst = 0;
    for (std::size_t i = 0; i < got.pixels.size(); ++i)
      worst = std::max(worst, std::abs(int(got.pixels[i]) - int(want.pixels[i])));
    EXPECT_LE(worst, tolerance);
  }
}

TEST(Pixolo, InterlacedImagesEqualTheirPlainTwins) {
  for (const auto& file : pngref::SuiteFiles(VORLANE_TESTDATA)) {
    const std::string name = file.filename().string();
    if (name[0] != 'i') continue;
    // The twin's name is the same without the leading 'i'; files lacking such a twin are skipped.
    const fs::path twin = fs::path(VORLANE_TESTDATA) / "pngsuite" / name.substr(1);
    if (!fs::exists(twin)) continue;
    SCOPED_TRACE(name);
    const Picture a = Decode(ReadFile(file)), b = Decode(ReadFile(twin));
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.pixels, b.pixels);
  }
}

TEST(Pixolo, DamagedFilesFailCleanly) {
  for (const auto& e : fs::directory_iterator(fs::path(VORLANE_TESTDATA) / "png-bad")) {
    SCOPED_TRACE(e.path().filename().string());
    const Bytes bytes = ReadFile(e.path());
    const Picture got = Decode(bytes);
    // A picture, when there is one, is the image libpng itself sees.
    if (got.ok) {
      const Picture want = pngref::Decode(bytes);
      // Where the reference refuses the file as well, there is nothing to compare with.
      if (want.ok) {
        EXPECT_EQ(got.pixels, want.pixels);
      }
    }
  }
  // Empty, not a PNG, only a signature.
  for (const Bytes& bytes :
       {Bytes{}, Bytes{'G', 'I', 'F', '8', '9', 'a'}, Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}})
    EXPECT_FALSE(Decode(bytes).ok);
}
#endif

// A stream whose callback misbehaves.
TEST(Pixolo, MisbehavingReadCallbacksFailCleanly) {
  const Bytes bytes = pngcorpus::DamageSources().front().bytes;
  PngData data;
  MemoryStream stream{&bytes};
  // An exception thrown in the callback must come back as a plain 0 and not pass through the DLL
  // to the caller.
  EXPECT_EQ(Dll().read(
                &data, [](void*, void*, std::int32_t) -> std::int32_t { throw std::runtime_error("io"); }, &stream),
            0);
  // Claims one byte more than was asked for, which would put the reader past the end of its own
  // buffer if believed.
  EXPECT_EQ(Dll().read(
                &data, [](void*, void*, std::int32_t n) { return n + 1; }, &stream),
            0);
  EXPECT_EQ(Dll().read(
                &data, [](void*, void*, std::int32_t) { return -1; }, &stream),
            0);
  EXPECT_EQ(Dll().read(&data, nullptr, &stream), 0);
  EXPECT_EQ(Dll().read(nullptr, ReadMemory, &stream), 0);
  // data was never initialised here, so null rows show that the failed reads reset it. That also
  // makes the free below well defined: with nothing to release it returns 0.
  EXPECT_EQ(data.rows, nullptr);
  EXPECT_EQ(Dll().free(&data), 0);
  EXPECT_EQ(Dll().free(nullptr), 0);
}

// A PNG whose header claims the given size, followed by a tiny IDAT.
Bytes ClaimedSize(std::uint32_t width, std::uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // A chunk's CRC covers its type and data but not its length field, hence the 4 bytes skipped: 8
  // signature bytes plus 4 gives 12, where "IHDR" begins.
  const std::size_t start = b.size() + 4;
  PutU32(b, 13);
  for (char c : std::string("IHDR")) b.push_back(std::uint8_t(c));
  PutU32(b, width);
  PutU32(b, height);
  // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace methods, all 0. With
  // the two sizes this makes the 13 bytes announced above.
  for (std::uint8_t v : {8, 6, 0, 0, 0}) b.push_back(v);
  PutU32(b, Crc(b, start));
  // The two data bytes are just a zlib header, so the file holds no pixels at all. Its CRC is
  // valid, so a bad checksum is not what gets it refused.
  const Bytes idat = {0, 0, 0, 2, 'I', 'D', 'A', 'T', 0x78, 0x9C};
  const std::size_t idatStart = b.size() + 4;
  b.insert(b.end(), idat.begin(), idat.end());
  PutU32(b, Crc(b, idatStart));
  return b;
}

TEST(Pixolo, HugeHeadersAreRefusedBeforeAllocating) {
  // As RGBA, 32768 x 32768 needs exactly 2^32 bytes, which would wrap to 0 in 32-bit arithmetic,
  // and a row of 0x7FFFFFFF pixels alone exceeds 32 bits.
  for (const auto& [w, h] :
       {std::pair{100000u, 100000u}, std::pair{32768u, 32768u}, std::pair{0x7FFFFFFFu, 1u}, std::pair{1u, 40000u}})
    EXPECT_FALSE(Decode(ClaimedSize(w, h)).ok) << w << "x" << h;
  PngData data;
  // Allocation refuses the same oversize, a zero width and the unsupported colour type 3, and
  // leaves rows null.
  EXPECT_EQ(Dll().allocate(&data, 32768, 32768, PIXOLO_COLOR_RGBA), 0);
  EXPECT_EQ(Dll().allocate(&data, 0, 5, PIXOLO_COLOR_RGBA), 0);
  EXPECT_EQ(Dll().allocate(&data, 5, 5, 3), 0);
  EXPECT_EQ(data.rows, nullptr);
}

TEST(Pixolo, WriteThenReadRoundTrips) {
  struct Case {
    std::uint32_t colorType;
    std::uint32_t flags;
  } cases[] = {{PIXOLO_COLOR_RGBA, 0},
               {PIXOLO_COLOR_RGB, 0},
               {PIXOLO_COLOR_RGBA, PIXOLO_WRITE_BGR},
               {PIXOLO_COLOR_RGB, PIXOLO_WRITE_BGR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colorType * 10 + c.flags);
    // The odd width gives RGB rows of 111 bytes, not a multiple of 4, so a mistaken row padding
    // would show up.
    const std::uint32_t w = 37, h = 11, ch = c.colorType == PIXOLO_COLOR_RGBA ? 4 : 3;
    PngData data;
    ASSERT_NE(Dll().allocate(&data, w, h, c.colorType), 0);
    EXPECT_EQ(data.rows[h - 1][w * ch - 1], 0);  // zeroed
    // A fixed seed makes the pseudo-random pixels the same on every run; the unsigned arithmetic
    // simply wraps.
    std::uint32_t seed = 12345;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t i = 0; i < w * ch; ++i)
        data.rows[y][i] = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    Bytes file;
    ASSERT_NE(Dll().write(&data, WriteMemory, &file, c.flags), 0);

    const Picture back = Decode(file);
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.width, w);
    ASSERT_EQ(back.height, h);
    ASSERT_EQ(back.channels, ch);
    Bytes expected;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint8_t* p = data.rows[y] + x * ch;
        // With this flag the rows are taken as blue, green, red, so the file must hold them
        // swapped: bytes 10, 20, 30 in memory are read back as 30, 20, 10. Alpha stays in fourth
        // place.
        if (c.flags & PIXOLO_WRITE_BGR) {
          expected.insert(expected.end(), {p[2], p[1], p[0]});
        } else {
          expected.insert(expected.end(), {p[0], p[1], p[2]});
        }
        if (ch == 4) expected.push_back(p[3]);
      }
    EXPECT_EQ(back.pixels, expected);
    // Any PNG reader reads it.
    EXPECT_EQ(pngref::Decode(file).pixels, expected);
    EXPECT_NE(Dll().free(&data), 0);
  }
}

TEST(Pixolo, WriteFailuresAreReported) {
  PngData data;
  ASSERT_NE(Dll().allocate(&data, 4, 4, PIXOLO_COLOR_RGB), 0);
  // A callback that takes 0 bytes counts as a failed write.
  EXPECT_EQ(Dll().write(
                &data, [](void*, const void*, std::int32_t) { return 0; }, nullptr, 0),
            0);
  EXPECT_EQ(Dll().write(
                &data, [](void*, const void*, std::int32_t) -> std::int32_t { throw 1; }, nullptr, 0),
            0);
  Bytes sink;
  // A shallow copy that shares its rows with data, so only data may be freed.
  PngData bad = data;
  bad.colorType = 4;
  EXPECT_EQ(Dll().write(&bad, WriteMemory, &sink, 0), 0);
  // Restores the valid colour type, so that the null rows are the only reason left to refuse.
  bad = data;
  bad.rows = nullptr;
  EXPECT_EQ(Dll().write(&bad, WriteMemory, &sink, 0), 0);
  EXPECT_EQ(Dll().write(&data, nullptr, &sink, 0), 0);
  // The failed writes leave the picture with its owner, who still has to free it once.
  EXPECT_NE(Dll().free(&data), 0);
}

}  // namespace
