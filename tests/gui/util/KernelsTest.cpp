// Every kernel this processor runs, of every family, held to the rule it
// implements. Each case lowers the instruction-set ceiling to the kernel's
// set, checks that its family then uses that very kernel, and compares the
// family's public entry point with the literal rule.
#include "gui/Painter/GlowFilter.h"
#include "gui/Painter/GlowFilterFast.h"
#include "gui/graphics/PixelRows.h"
#include "gui/util/RegionFromBitmap.h"
#include "platform/base/Cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../Painter/PlaneHelpers.h"

namespace {

using win::detail::Isa;

// ---- premultiplication -------------------------------------------------------

void PremultiplyMatchesTheRule() {
  std::vector<std::uint8_t> row(4 * 65536);
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; ++c) {
      std::uint8_t* p = &row[std::size_t(4 * (a * 256 + c))];
      p[0] = std::uint8_t(c), p[1] = std::uint8_t(255 - c), p[2] = std::uint8_t(c ^ 0x5A), p[3] = std::uint8_t(a);
    }
  std::vector<std::uint8_t> fast = row;
  // Odd lengths and offsets exercise the ends of the vector loops.
  gs::pixel::PremultiplyRow(fast.data(), 3);
  gs::pixel::PremultiplyRow(fast.data() + 12, 65536 - 3);
  for (std::size_t i = 0; i < row.size(); i += 4) {
    int a = row[i + 3];
    for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(fast[i + std::size_t(ch)], row[i + std::size_t(ch)] * a / 255) << i;
    ASSERT_EQ(fast[i + 3], a);
  }
}

// ---- the straight-alpha blend ------------------------------------------------

// The blend rule exactly as it reads, in double precision.
std::uint8_t LiteralBlend(int s, int d, int alpha, int opacity) {
  double f = (opacity / 255.0) * (alpha / 255.0);
  double g = 1 - f;
  return std::uint8_t(int(s * f + d * g));
}

// Blends one row and compares the result with the rule, byte for byte.
// Returns a description of the first difference, or nothing.
std::string FirstDifferenceFromTheRule(const std::vector<std::uint8_t>& src, const std::vector<std::uint8_t>& dst,
                                       int opacity) {
  const int n = int(dst.size() / 3);
  std::vector<std::uint8_t> expected(dst.size());
  for (int i = 0; i < n; ++i)
    for (int ch = 0; ch < 3; ++ch)
      expected[std::size_t(3 * i + ch)] = LiteralBlend(src[std::size_t(4 * i + ch)], dst[std::size_t(3 * i + ch)],
                                                       src[std::size_t(4 * i + 3)], opacity);
  const gs::pixel::BlendFactors factors{std::uint8_t(opacity)};
  std::vector<std::uint8_t> out = dst;
  gs::pixel::BlendRow(out.data(), src.data(), n, factors);
  if (out == expected) return {};
  std::size_t at = std::size_t(std::mismatch(out.begin(), out.end(), expected.begin()).first - out.begin());
  std::size_t pixel = at / 3, ch = at % 3;
  return "opacity " + std::to_string(opacity) + ", pixel " + std::to_string(pixel) + " of " + std::to_string(n) +
         ": alpha " + std::to_string(src[4 * pixel + 3]) + " s " + std::to_string(src[4 * pixel + ch]) + " d " +
         std::to_string(dst[at]) + " gave " + std::to_string(out[at]) + " instead of " + std::to_string(expected[at]);
}

void BlendMatchesTheRuleForEveryInput() {
  // Every source alpha, source colour and destination colour, for opacities
  // that cover the full, the half, the smallest and odd constants.
  std::vector<std::uint8_t> src(4 * 65536), dst(3 * 65536);
  for (int opacity : {255, 128, 1, 77, 0, 200}) {
    for (int alpha = 0; alpha < 256; ++alpha) {
      for (int i = 0; i < 65536; ++i) {
        int s = i >> 8, d = i & 255;
        src[std::size_t(4 * i)] = std::uint8_t(s), src[std::size_t(4 * i + 1)] = std::uint8_t(d);
        src[std::size_t(4 * i + 2)] = std::uint8_t(s ^ d), src[std::size_t(4 * i + 3)] = std::uint8_t(alpha);
        dst[std::size_t(3 * i)] = std::uint8_t(d), dst[std::size_t(3 * i + 1)] = std::uint8_t(s);
        dst[std::size_t(3 * i + 2)] = std::uint8_t(255 - s);
      }
      ASSERT_EQ(FirstDifferenceFromTheRule(src, dst, opacity), "");
    }
  }
}

void BlendMatchesTheRuleOnEqualAndRandomColours() {
  // Equal source and destination colours make the exact value an integer,
  // where the rule's double arithmetic may fall one short.
  std::mt19937 rng(9);
  const int n = 128;
  std::vector<std::uint8_t> src(4 * n), dst(3 * n);
  for (int opacity = 0; opacity < 256; ++opacity) {
    for (int alpha = 0; alpha < 256; ++alpha) {
      for (int i = 0; i < n; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
          std::uint8_t d = std::uint8_t(rng());
          dst[std::size_t(3 * i + ch)] = d;
          src[std::size_t(4 * i + ch)] = i < n / 2 ? d : std::uint8_t(rng());
        }
        src[std::size_t(4 * i + 3)] = std::uint8_t(alpha);
      }
      ASSERT_EQ(FirstDifferenceFromTheRule(src, dst, opacity), "");
    }
  }
}

void BlendMatchesTheRuleOnRowsOfEveryLength() {
  // Lengths around the vector widths and the kernels' chunk of 4096 pixels.
  std::mt19937 rng(5);
  std::vector<int> lengths;
  for (int n = 0; n < 300; ++n) lengths.push_back(n);
  for (int n : {4095, 4096, 4097, 8192 + 33, 20000}) lengths.push_back(n);
  for (int n : lengths) {
    std::vector<std::uint8_t> src(std::size_t(4 * n)), dst(std::size_t(3 * n));
    for (auto& v : src) v = std::uint8_t(rng());
    for (auto& v : dst) v = std::uint8_t(rng());
    // Transparent and opaque pixels among the others, as in skins.
    for (int i = 0; i < n; ++i)
      if (rng() % 3 == 0) src[std::size_t(4 * i + 3)] = rng() % 2 ? 255 : 0;
    // In every other row the last pixels have equal colours, whole results
    // that the rule itself takes, up to the row's last byte.
    if (n % 2)
      for (int i = std::max(0, n - 20); i < n; ++i)
        for (int ch = 0; ch < 3; ++ch) src[std::size_t(4 * i + ch)] = dst[std::size_t(3 * i + ch)];
    int opacity = n % 5 == 0 ? 255 : int(rng() % 256);
    ASSERT_EQ(FirstDifferenceFromTheRule(src, dst, opacity), "") << "length " << n;
  }
}

void BlendMatchesTheRule() {
  BlendMatchesTheRuleForEveryInput();
  if (testing::Test::HasFatalFailure()) return;
  BlendMatchesTheRuleOnEqualAndRandomColours();
  if (testing::Test::HasFatalFailure()) return;
  BlendMatchesTheRuleOnRowsOfEveryLength();
}

// ---- the glow filter's neighbour maximum ----------------------------------------

// Planes with sparse strokes and some fully random areas, so that empty rows,
// runs, borders and dense ink all occur.
void FillTextLike(OwnedPlane& p, std::mt19937& rng) {
  std::uniform_int_distribution<int> any(0, 255), coin(0, 9);
  for (int i = 0; i < p.Rows(); ++i) {
    const int mode = coin(rng);
    for (int j = 0; j < p.Columns(); ++j) {
      if (mode < 3)
        p[i][j] = 0;
      else if (mode < 8)
        p[i][j] = coin(rng) < 3 ? any(rng) : 0;
      else
        p[i][j] = any(rng);
    }
  }
}

void ExpectSameAsStraight(const Filter& f, const OwnedPlane& in, int ro, int co, int rows, int columns) {
  OwnedPlane straight(rows, columns, -5), fast(rows, columns, -5);
  ApplyFilterStraight(f, in.get(), ro, co, rows, columns, straight.get(), 0, 0);
  ASSERT_TRUE(glow::ApplyNeighborMaxFast(f, in.get(), ro, co, rows, columns, fast.get(), 0, 0));
  ASSERT_EQ(fast.Values(), straight.Values());
}

void GlowMatchesTheStraightLoop() {
  // Every radius of the glow's own kernels on random planes, whole and offset
  // (surrounding values must not leak in).
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const int sizes[][2] = {{1, 1}, {1, 40}, {23, 1}, {7, 9}, {24, 120}, {33, 70}};
  for (std::uint32_t radius = 0; radius <= 16; ++radius) {
    for (const auto& size : sizes) {
      OwnedPlane in(size[0] + 3, size[1] + 5);
      FillTextLike(in, rng);
      OuterGlowFilterFactory factory;
      factory.SetSpread(unit(rng));
      factory.SetStrength(unit(rng) < 0.2f ? 1.0f : unit(rng));
      const auto f = factory.BuildFilter(radius);
      SCOPED_TRACE(testing::Message() << "radius " << radius << " size " << size[0] << "x" << size[1]);
      ExpectSameAsStraight(*f, in, 0, 0, size[0], size[1]);
      ExpectSameAsStraight(*f, in, 3, 5, size[0], size[1]);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  // Full planes of bright values with hand-made kernels: weights up to 257,
  // divisors other than 256, rectangular shapes.
  OwnedPlane in(30, 50, 255);
  in[3][3] = 0;
  const int shapes[][3] = {{2, 5, 256}, {4, 1, 100}, {0, 3, 1}, {3, 0, 257}};
  for (const auto& s : shapes) {
    const int rr = s[0], cr = s[1];
    IntensityPlane w = AllocPlane(2 * rr + 1, 2 * cr + 1);
    for (int i = 0; i <= 2 * rr; ++i) {
      for (int j = 0; j <= 2 * cr; ++j) w[i][j] = 257 - 7 * (std::abs(i - rr) + std::abs(j - cr));
    }
    const NeighborWeightedFilter f(w, rr, cr, s[2]);
    SCOPED_TRACE(testing::Message() << rr << "x" << cr << "/" << s[2]);
    ExpectSameAsStraight(f, in, 0, 0, 30, 50);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// ---- the region's row scan -----------------------------------------------------

void RowScanMatchesTheLiteralScan() {
  std::mt19937 rng(20261216);
  // A few colours near the key's edges so that every byte comparison matters.
  const std::uint32_t palette[] = {0xFFF800F8, 0x00FF10FF, 0xFFF700F8, 0xFFF811F8,
                                   0x12FA05FC, 0xFF000000, 0x00FFFFFF, 0xFFF8FFF8};
  // A key range, and an exact key (zero tolerance) that has a path of its own.
  const gs::KeyColorRange ranges[] = {gs::KeyColorRange(win::RGB(0xF8, 0x00, 0xF8), win::RGB(0x10, 0x10, 0x10)),
                                      gs::KeyColorRange(win::RGB(0xF8, 0x00, 0xF8), 0)};
  for (int i = 0; i < 300; ++i) {
    // Short rows around the vector and word widths, and rows of more than one
    // scan chunk (4096 pixels).
    const int width = i < 250 ? int(rng() % 300) : 4000 + int(rng() % 5000);
    const int runLength = 1 + int(rng() % 80);  // long stretches of one colour as in skins
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    std::uint32_t colour = palette[0];
    for (int x = 0; x < width; ++x) {
      if (rng() % std::uint32_t(runLength) == 0) colour = palette[rng() % std::size(palette)];
      row[std::size_t(x)] = colour;
    }
    for (const gs::KeyColorRange& range : ranges) {
      std::vector<win::RECT> fast, literal;
      gs::AppendRowRuns(row.data(), width, i, range, fast);
      gs::AppendRowRunsLiteral(row.data(), width, i, range, literal);
      ASSERT_EQ(fast, literal) << "row " << i;
    }
  }
}

// ---- every family ------------------------------------------------------------

struct Family {
  const char* name;
  std::vector<Isa> (*available)();
  Isa (*chosen)();
  void (*check)();
};

template <class Table>
std::vector<Isa> IsasOf(const Table& table) {
  std::vector<Isa> isas;
  for (const auto& entry : table.Available()) isas.push_back(entry.isa);
  return isas;
}

const Family kFamilies[] = {
    {"premultiply", [] { return IsasOf(gs::pixel::PremultiplyRowKernels()); },
     [] { return gs::pixel::PremultiplyRowKernels().Chosen().isa; }, PremultiplyMatchesTheRule},
    {"blend", [] { return IsasOf(gs::pixel::BlendRowKernels()); },
     [] { return gs::pixel::BlendRowKernels().Chosen().isa; }, BlendMatchesTheRule},
    {"glow", [] { return IsasOf(glow::RowOpsKernels()); }, [] { return glow::RowOpsKernels().Chosen().isa; },
     GlowMatchesTheStraightLoop},
    {"rowscan", [] { return IsasOf(gs::pixel::KeyMaskKernels()); },
     [] { return gs::pixel::KeyMaskKernels().Chosen().isa; }, RowScanMatchesTheLiteralScan},
};

struct KernelCase {
  const Family* family;
  Isa isa;
};

std::vector<KernelCase> EveryAvailableKernel() {
  std::vector<KernelCase> cases;
  for (const Family& family : kFamilies)
    for (Isa isa : family.available()) cases.push_back({&family, isa});
  return cases;
}

class EveryKernel : public testing::TestWithParam<KernelCase> {
 protected:
  void TearDown() override { win::detail::SetIsaCeiling(std::nullopt); }
};

TEST_P(EveryKernel, MatchesItsRule) {
  const KernelCase& c = GetParam();
  win::detail::SetIsaCeiling(c.isa);
  ASSERT_EQ(c.family->chosen(), c.isa) << "the ceiling does not choose this kernel";
  c.family->check();
}

INSTANTIATE_TEST_SUITE_P(Kernels, EveryKernel, testing::ValuesIn(EveryAvailableKernel()),
                         [](const testing::TestParamInfo<KernelCase>& info) {
                           return std::string(info.param.family->name) + "_" + win::detail::IsaName(info.param.isa);
                         });

// The portable kernel of every family is always there, and the widest one
// the processor runs is chosen when nothing lowers the ceiling.
TEST(KernelTables, EveryFamilyHasAPortableKernelAndUsesItsWidestByDefault) {
  if (std::getenv("VORLANE_ISA")) GTEST_SKIP() << "VORLANE_ISA lowers the ceiling";
  win::detail::SetIsaCeiling(std::nullopt);
  for (const Family& family : kFamilies) {
    const std::vector<Isa> isas = family.available();
    ASSERT_FALSE(isas.empty()) << family.name;
    EXPECT_EQ(isas.front(), Isa::kPortable) << family.name;
    EXPECT_EQ(family.chosen(), isas.back()) << family.name;
  }
}

}  // namespace
