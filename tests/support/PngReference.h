#pragma once
// Test helper: what libpng's own simplified API makes of a PNG, as 8-bit RGB
// or RGBA rows with the samples as stored. Colour-management chunks are
// replaced by an sRGB chunk, because the simplified API would otherwise take
// 16-bit samples as linear and gamma-encode them.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pngref {

using Bytes = std::vector<std::uint8_t>;

struct Picture {
  bool ok = false;
  std::uint32_t width = 0, height = 0, channels = 0;
  Bytes pixels;  // rows of width * channels bytes, top row first
};

inline Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint32_t Crc(const Bytes& b, std::size_t from) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < b.size(); ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline void PutU32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
}

inline Picture Decode(const Bytes& bytes) {
  Picture pic;
  if (bytes.size() < 8) return pic;
  Bytes plain(bytes.begin(), bytes.begin() + 8);
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::size_t len = std::size_t(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    const std::string type(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8);
    const std::size_t end = std::min(bytes.size(), at + 12 + len);
    if (type != "gAMA" && type != "cHRM" && type != "sRGB" && type != "iCCP")
      plain.insert(plain.end(), bytes.begin() + long(at), bytes.begin() + long(end));
    if (type == "IHDR") {
      const std::size_t start = plain.size() + 4;
      PutU32(plain, 1);
      for (char c : std::string("sRGB")) plain.push_back(std::uint8_t(c));
      plain.push_back(0);
      PutU32(plain, Crc(plain, start));
    }
    at = end;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, plain.data(), plain.size())) return pic;
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  pic.width = image.width;
  pic.height = image.height;
  pic.channels = alpha ? 4 : 3;
  pic.pixels.resize(PNG_IMAGE_SIZE(image));
  pic.ok = png_image_finish_read(&image, nullptr, pic.pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return pic;
}

// libpng's simplified API (1.6.39) scales interlaced 16-bit images
// differently from their plain PngSuite twins, which hold the same pixels;
// for those the plain twin is decoded instead.
inline Picture DecodeSuiteFile(const std::filesystem::path& file) {
  const Bytes bytes = ReadFile(file);
  const std::string name = file.filename().string();
  const bool interlaced16 = bytes.size() > 28 && bytes[28] == 1 && bytes[24] == 16;
  const auto twin = file.parent_path() / name.substr(1);
  if (interlaced16 && name[0] == 'i' && std::filesystem::exists(twin)) return Decode(ReadFile(twin));
  const auto topTwin = file.parent_path().parent_path() / name.substr(1);
  if (interlaced16 && name[0] == 'i' && std::filesystem::exists(topTwin)) return Decode(ReadFile(topTwin));
  return Decode(bytes);
}

// 16-bit samples may be rounded differently by one.
inline int SuiteTolerance(const std::filesystem::path& file) {
  const Bytes bytes = ReadFile(file);
  return bytes.size() > 24 && bytes[24] == 16 ? 1 : 0;
}

inline std::vector<std::filesystem::path> SuiteFiles(const std::filesystem::path& testdata) {
  std::vector<std::filesystem::path> files;
  for (const char* dir : {"pngsuite", "pngsuite/interlaced"}) {
    for (const auto& e : std::filesystem::directory_iterator(testdata / dir))
      if (e.path().extension() == ".png") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace pngref
