#pragma once
// Test helper: the project's own PNG corpus, written with libpng's writer, and
// damaged files derived from it. Nothing is read from outside the repository.
//
//   Images()   every colour type and bit depth, interlaced and not, palette
//              with and without tRNS, colour keys, the ancillary chunks, large
//              and 1-pixel images; each with its plain twin (same pixels, no
//              interlacing, no ancillary chunk) for libpng's reference
//              expansion.
//   DamagedFiles()  cut at every chunk boundary, CRC errors, wrong lengths,
//              absurd or invalid header values, IDAT that inflates to more or
//              less than the image, missing and repeated critical chunks;
//              each with what a reader may make of it.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PngReference.h"

namespace pngcorpus {

using pngref::Bytes;

struct Recipe {
  int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  bool interlace = false;
  std::uint32_t width = 37, height = 19;
  bool trns = false;            // palette alpha, or the colour key of gray and RGB images
  bool ancillary = false;       // the ancillary chunks, before and after the image data
  bool srgb = false;            // an sRGB chunk instead of gAMA and cHRM
  std::size_t idatSize = 8192;  // the writer's buffer: smaller splits IDAT into more chunks
};

struct Image {
  std::string name;
  Bytes bytes;
  Bytes plain;        // the same pixels, no interlacing, no ancillary chunk
  int tolerance = 0;  // 16-bit samples may be scaled to 8 bits rounding either way
};

// ---- writing -----------------------------------------------------------------

inline int Channels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
  }
}

// A sample of every value the depth holds, spread over the image.
inline std::uint32_t Sample(std::uint32_t x, std::uint32_t y, int channel, int depth, std::uint32_t limit) {
  std::uint32_t h = x * 73856093u ^ y * 19349663u ^ std::uint32_t(channel + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const std::uint32_t range = depth == 16 ? 65536u : (1u << depth);
  return h % std::min(range, limit);
}

inline std::string RecipeName(const Recipe& s) {
  static const char* types[] = {"gray", "?", "rgb", "palette", "grayalpha", "?", "rgba"};
  std::string n = std::string(types[s.colorType]) + std::to_string(s.bitDepth);
  if (s.trns) n += s.colorType == PNG_COLOR_TYPE_PALETTE ? "-trns" : "-key";
  if (s.interlace) n += "-interlaced";
  if (s.ancillary) n += s.srgb ? "-ancillary-srgb" : "-ancillary";
  return n + "-" + std::to_string(s.width) + "x" + std::to_string(s.height);
}

inline std::uint32_t PaletteSize(const Recipe& s) { return s.bitDepth == 8 ? 200u : (1u << s.bitDepth); }

// The colour key: a value some pixels hold (every seventh pixel of a row).
inline std::uint32_t Key(const Recipe& s, int channel) {
  const std::uint32_t limit = s.bitDepth == 16 ? 65536u : (1u << s.bitDepth);
  return channel == 0 ? limit / 3 : channel == 1 ? limit / 5 : limit - 1;
}

// The libpng calls, apart so that nothing set before libpng's error jump
// changes after it.
inline bool WriteWith(png_structp png, png_infop info, const Recipe& s, png_bytepp rows, Bytes* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  const std::uint32_t paletteSize = PaletteSize(s);
  const std::uint32_t key[3] = {Key(s, 0), Key(s, 1), Key(s, 2)};
  png_set_write_fn(
      png, out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      [](png_structp) {});
  png_set_compression_buffer_size(png, s.idatSize);
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
               s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(paletteSize);
  std::vector<png_byte> alphas(paletteSize * 3 / 4);
  std::vector<png_uint_16> histogram(paletteSize, 1);
  if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (std::uint32_t i = 0; i < paletteSize; ++i)
      palette[i] = {png_byte(Sample(i, 1, 0, 8, 256)), png_byte(Sample(i, 2, 1, 8, 256)),
                    png_byte(Sample(i, 3, 2, 8, 256))};
    png_set_PLTE(png, info, palette.data(), int(paletteSize));
    // Fewer alphas than entries: the rest are opaque.
    for (std::size_t i = 0; i < alphas.size(); ++i) alphas[i] = png_byte(i * 97 % 256);
    if (s.trns) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
  } else if (s.trns) {
    png_color_16 k{};
    k.gray = png_uint_16(key[0]);
    k.red = png_uint_16(key[0]);
    k.green = png_uint_16(key[1]);
    k.blue = png_uint_16(key[2]);
    png_set_tRNS(png, info, nullptr, 0, &k);
  }
  png_text texts[3] = {};
  char keyText[] = "Title", keyZ[] = "Comment", keyI[] = "Description";
  char valueText[] = "Vorlane test corpus", valueI[] =
                                                "Pr\xc3\xbc"
                                                "fbild";
  std::string longText(3000, 'z');
  png_unknown_chunk unknown[2] = {};
  png_byte unknownData[] = {1, 2, 3, 4, 5};
  if (s.ancillary) {
    if (s.srgb) {
      png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    } else {
      png_set_gAMA_fixed(png, info, 45455);
      png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
    }
    png_color_16 background{};
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
      background.index = 1;
      png_set_hIST(png, info, histogram.data());
    }
    png_set_bKGD(png, info, &background);
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    png_set_oFFs(png, info, 10, 20, PNG_OFFSET_PIXEL);
    png_color_8 sig{};
    const png_byte depth = png_byte(s.colorType == PNG_COLOR_TYPE_PALETTE ? 8 : s.bitDepth);
    sig.red = sig.green = sig.blue = sig.gray = depth;
    if (s.colorType & PNG_COLOR_MASK_ALPHA) sig.alpha = depth;
    png_set_sBIT(png, info, &sig);
    png_time when{2026, 12, 16, 12, 0, 0};
    png_set_tIME(png, info, &when);
    texts[0] = {PNG_TEXT_COMPRESSION_NONE, keyText, valueText, std::strlen(valueText), 0, nullptr, nullptr};
    texts[1] = {PNG_TEXT_COMPRESSION_zTXt, keyZ, longText.data(), longText.size(), 0, nullptr, nullptr};
    texts[2] = {PNG_ITXT_COMPRESSION_NONE, keyI, valueI, 0, std::strlen(valueI), nullptr, nullptr};
    png_set_text(png, info, texts, 3);
    // Private chunks, one safe to copy before the image data and one unsafe
    // to copy after it.
    std::memcpy(unknown[0].name, "vrLn", 5);
    std::memcpy(unknown[1].name, "vrLN", 5);
    for (auto& u : unknown) {
      u.data = unknownData;
      u.size = sizeof unknownData;
    }
    unknown[0].location = PNG_HAVE_IHDR;
    unknown[1].location = PNG_AFTER_IDAT;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>("vrLN\0"), 1);
    png_set_unknown_chunks(png, info, unknown, 2);
  }
  png_write_info(png, info);
  if (s.interlace) png_set_interlace_handling(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

inline Bytes Write(const Recipe& s) {
  const int channels = Channels(s.colorType);
  const std::size_t rowBytes = (std::size_t(s.width) * std::size_t(channels) * std::size_t(s.bitDepth) + 7) / 8;
  std::vector<Bytes> rows(s.height, Bytes(rowBytes, 0));
  const std::uint32_t paletteSize = PaletteSize(s);
  for (std::uint32_t y = 0; y < s.height; ++y) {
    Bytes& row = rows[y];
    for (std::uint32_t x = 0; x < s.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        std::uint32_t v = Sample(x, y, c, s.bitDepth, s.colorType == PNG_COLOR_TYPE_PALETTE ? paletteSize : ~0u);
        if (s.trns && s.colorType != PNG_COLOR_TYPE_PALETTE && (x + y) % 7 == 0) v = Key(s, c);
        const std::size_t bit = (std::size_t(x) * std::size_t(channels) + std::size_t(c)) * std::size_t(s.bitDepth);
        if (s.bitDepth == 16) {
          row[bit / 8] = std::uint8_t(v >> 8);
          row[bit / 8 + 1] = std::uint8_t(v);
        } else {
          row[bit / 8] |= std::uint8_t(v << (8 - s.bitDepth - int(bit % 8)));
        }
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const bool ok = WriteWith(png, info, s, pointers.data(), &out);
  png_destroy_write_struct(&png, &info);
  return ok ? out : Bytes{};
}

inline Image Make(const Recipe& s) {
  Recipe plain = s;
  plain.interlace = false;
  plain.ancillary = false;
  return {RecipeName(s), Write(s), Write(plain), s.bitDepth == 16 ? 1 : 0};
}

inline std::vector<Image> Images() {
  std::vector<Image> out;
  struct TypeDepths {
    int type;
    std::vector<int> depths;
  } kinds[] = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
               {PNG_COLOR_TYPE_RGB, {8, 16}},
               {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
               {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
               {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}}};
  for (const auto& k : kinds)
    for (int depth : k.depths)
      for (bool interlace : {false, true}) {
        Recipe s;
        s.colorType = k.type;
        s.bitDepth = depth;
        s.interlace = interlace;
        out.push_back(Make(s));
        // Smaller than one Adam7 block (passes left empty) and one pixel.
        for (auto [w, h] : {std::pair{5u, 3u}, std::pair{1u, 1u}}) {
          s.width = w;
          s.height = h;
          out.push_back(Make(s));
        }
        // Palette alpha and colour keys.
        if (!(k.type & PNG_COLOR_MASK_ALPHA)) {
          s.width = 37;
          s.height = 19;
          s.trns = true;
          out.push_back(Make(s));
        }
      }
  // The ancillary chunks the readers skip or honour.
  for (const Recipe& s : {Recipe{PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 37, 19, false, true, false},
                          Recipe{PNG_COLOR_TYPE_RGB, 16, true, 37, 19, true, true, false},
                          Recipe{PNG_COLOR_TYPE_PALETTE, 4, false, 37, 19, true, true, false},
                          Recipe{PNG_COLOR_TYPE_GRAY, 2, true, 37, 19, false, true, true},
                          Recipe{PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 37, 19, false, true, true}})
    out.push_back(Make(s));
  // Large images, their data in many IDAT chunks.
  for (const Recipe& s :
       {Recipe{PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 1600, 1000},
        Recipe{PNG_COLOR_TYPE_PALETTE, 8, true, 1024, 768, true}, Recipe{PNG_COLOR_TYPE_GRAY, 16, true, 640, 480},
        Recipe{PNG_COLOR_TYPE_RGB, 8, false, 4000, 3}})
    out.push_back(Make(s));
  return out;
}

// ---- damaging ----------------------------------------------------------------

struct Chunk {
  std::size_t at = 0;  // offset of the length field
  std::uint32_t length = 0;
  std::string type;
  std::size_t end() const { return at + 12 + length; }
};

inline std::uint32_t GetU32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

inline void SetU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

inline std::vector<Chunk> Chunks(const Bytes& b) {
  std::vector<Chunk> out;
  for (std::size_t at = 8; at + 12 <= b.size();) {
    Chunk c{at, GetU32(b, at), std::string(b.begin() + long(at) + 4, b.begin() + long(at) + 8)};
    out.push_back(c);
    at = c.end();
  }
  return out;
}

// Writes the CRC a chunk's type and data call for.
inline void FixCrc(Bytes& b, const Chunk& c) {
  const Bytes body(b.begin() + long(c.at) + 4, b.begin() + long(c.at) + 8 + long(c.length));
  SetU32(b, c.at + 8 + c.length, pngref::Crc(body, 0));
}

// What a reader may make of a damaged file.
enum class Expect {
  Fail,         // nothing: the image data is incomplete or wrong
  FailOrWhole,  // nothing, or the whole picture of the undamaged file
  FailOrSame,   // nothing, or the picture libpng itself makes of the same bytes
};

struct Damaged {
  std::string name;
  Bytes bytes;
  Expect expect;
  const Image* source;
};

inline Bytes Without(const Bytes& b, const Chunk& c) {
  Bytes out(b.begin(), b.begin() + long(c.at));
  out.insert(out.end(), b.begin() + long(c.end()), b.end());
  return out;
}

inline Bytes WithHeader(const Bytes& b, std::uint32_t width, std::uint32_t height, int depth = -1, int type = -1,
                        int interlace = -1) {
  Bytes out = b;
  const Chunk ihdr = Chunks(b).front();
  SetU32(out, ihdr.at + 8, width);
  SetU32(out, ihdr.at + 12, height);
  if (depth >= 0) out[ihdr.at + 16] = std::uint8_t(depth);
  if (type >= 0) out[ihdr.at + 17] = std::uint8_t(type);
  if (interlace >= 0) out[ihdr.at + 20] = std::uint8_t(interlace);
  FixCrc(out, ihdr);
  return out;
}

// The damaged files derived from the images given (which must outlive them).
inline std::vector<Damaged> Damage(const std::vector<Image>& sources) {
  std::vector<Damaged> out;
  for (const Image& image : sources) {
    const Bytes& b = image.bytes;
    const std::vector<Chunk> chunks = Chunks(b);
    std::size_t dataEnd = 0;  // the end of the last IDAT
    for (const Chunk& c : chunks)
      if (c.type == "IDAT") dataEnd = c.end();
    auto add = [&](const std::string& what, Bytes bytes, Expect expect) {
      out.push_back({image.name + ": " + what, std::move(bytes), expect, &image});
    };
    // Cut at every chunk boundary, after every chunk header and inside every
    // chunk's data; and inside the signature.
    add("cut at 0", {}, Expect::Fail);
    add("cut at 4", Bytes(b.begin(), b.begin() + 4), Expect::Fail);
    for (const Chunk& c : chunks) {
      for (std::size_t cut : {c.at, c.at + 8, c.at + 8 + c.length / 2, c.at + 8 + c.length}) {
        if (cut >= b.size()) continue;
        add("cut at " + std::to_string(cut) + " in " + c.type, Bytes(b.begin(), b.begin() + long(cut)),
            cut < dataEnd ? Expect::Fail : Expect::FailOrWhole);
      }
    }
    for (const Chunk& c : chunks) {
      const bool critical = c.type[0] >= 'A' && c.type[0] <= 'Z';
      // Before the image is read whole, a critical chunk's damage stops it;
      // an ancillary chunk with a bad CRC may be dropped (a tRNS with it).
      const Expect stops = !critical ? Expect::FailOrSame : c.at < dataEnd ? Expect::Fail : Expect::FailOrWhole;
      Bytes crc = b;
      crc[c.end() - 1] ^= 0x01;
      add("CRC error in " + c.type + " at " + std::to_string(c.at), crc, stops);
      if (!critical) continue;
      for (std::uint32_t length : {c.length + 1, c.length - 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        if (c.length == 0 && length == c.length - 1) continue;
        Bytes wrong = b;
        SetU32(wrong, c.at, length);
        add("length " + std::to_string(length) + " for " + c.type + " at " + std::to_string(c.at), wrong, stops);
      }
      if (c.type == "IDAT") {
        // The compressed data itself damaged, its CRC made right again.
        Bytes flipped = b;
        flipped[c.at + 8 + c.length / 2] ^= 0x5A;
        FixCrc(flipped, c);
        add("damaged data in IDAT at " + std::to_string(c.at), flipped, Expect::FailOrSame);
      }
    }
    // Missing and repeated critical chunks.
    add("without IHDR", Without(b, chunks.front()), Expect::Fail);
    Bytes noData = b;
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
      if (it->type == "IDAT") noData = Without(noData, *it);
    add("without IDAT", noData, Expect::Fail);
    for (const Chunk& c : chunks)
      if (c.type == "PLTE") add("without PLTE", Without(b, c), Expect::Fail);
    Bytes twoHeaders = b;
    twoHeaders.insert(twoHeaders.begin() + long(chunks.front().end()), b.begin() + long(chunks.front().at),
                      b.begin() + long(chunks.front().end()));
    add("IHDR twice", twoHeaders, Expect::Fail);
    Bytes noEnd = Without(b, chunks.back());
    add("without IEND", noEnd, Expect::FailOrWhole);
    // Absurd and invalid header values, with the CRC right.
    const std::uint32_t w = GetU32(b, 16), h = GetU32(b, 20);
    for (auto [cw, ch] : {std::pair{100000u, 100000u}, std::pair{65536u, 65536u}, std::pair{0x7FFFFFFFu, 1u},
                          std::pair{1u, 0x7FFFFFFFu}, std::pair{0x80000000u, 1u}, std::pair{0xFFFFFFFFu, 0xFFFFFFFFu},
                          std::pair{0u, h}, std::pair{w, 0u}})
      add("claims " + std::to_string(cw) + " x " + std::to_string(ch), WithHeader(b, cw, ch), Expect::Fail);
    add("bit depth 3", WithHeader(b, w, h, 3), Expect::Fail);
    add("bit depth 32", WithHeader(b, w, h, 32), Expect::Fail);
    add("colour type 5", WithHeader(b, w, h, -1, 5), Expect::Fail);
    add("interlace method 2", WithHeader(b, w, h, -1, -1, 2), Expect::Fail);
    // Image data inflating to less than the header claims, and to more.
    add("one row more claimed", WithHeader(b, w, h + 1), Expect::Fail);
    add("twice the rows claimed", WithHeader(b, w, h * 2), Expect::Fail);
    if (h > 1) add("one row fewer claimed", WithHeader(b, w, h - 1), Expect::FailOrSame);
  }
  return out;
}

// The sources damaged: a straight RGBA image with ancillary chunks on both
// sides of its data, a palette image with tRNS and its data in many IDAT
// chunks, an interlaced one and a 16-bit one.
inline const std::vector<Image>& DamageSources() {
  static const std::vector<Image> sources = [] {
    Recipe rgba{PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 37, 19, false, true, false};
    Recipe palette{PNG_COLOR_TYPE_PALETTE, 4, false, 64, 40, true};
    palette.idatSize = 256;
    Recipe interlaced{PNG_COLOR_TYPE_RGB, 8, true, 33, 17};
    interlaced.idatSize = 512;
    Recipe gray16{PNG_COLOR_TYPE_GRAY, 16, false, 23, 11};
    return std::vector<Image>{Make(rgba), Make(palette), Make(interlaced), Make(gray16)};
  }();
  return sources;
}

inline std::vector<Damaged> DamagedFiles() { return Damage(DamageSources()); }

}  // namespace pngcorpus
