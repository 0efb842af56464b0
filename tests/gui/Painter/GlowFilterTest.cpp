/*
 * Pins down the outer glow filter by exact integers. Kernels come either from BuildFilter, which
 * hands ownership to the test, or from GetFilter, where the factory keeps the kernel for the next
 * call. Weights are out of 256 and fall off with distance from the centre; applying a kernel gives
 * an output pixel the largest weighted input around it, cut to an integer. The last tests hold the
 * fast pass to its refusals, and the general entry to the plain loop when input and output share a
 * plane.
 */
#include "gui/Painter/GlowFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PlaneHelpers.h"
#include "gui/Painter/GlowFilterFast.h"

namespace {

// Copies the weights out row by row, 2 * radius + 1 each way, so that a whole kernel compares by
// value with a literal table.
std::vector<std::vector<int>> KernelOf(const NeighborWeightedFilter& f) {
  std::vector<std::vector<int>> rows;
  for (int i = 0; i <= 2 * f.RowRadius(); ++i) {
    rows.emplace_back(f.Weights()[i], f.Weights()[i] + 2 * f.ColumnRadius() + 1);
  }
  return rows;
}

// The factory is a local, so the filter returned here belongs to the caller alone and has to
// outlive the factory that built it.
std::unique_ptr<NeighborWeightedFilter> Kernel(std::uint32_t radius, float spread, float strength) {
  OuterGlowFilterFactory factory;
  factory.SetSpread(spread);
  factory.SetStrength(strength);
  return factory.BuildFilter(radius);
}

// Weights are cut, not rounded, after the strength is applied: the centre is 256 * 192 / 255 =
// 192.75, stored as 192, and a direct neighbour is 192.75 * exp(-1/8) = 170.1, stored as 170.
TEST(GlowKernel, RadiusThreeWithoutSpreadAtThreeQuarterStrength) {
  const std::vector<std::vector<int>> expected = {
      {20, 37, 55, 62, 55, 37, 20},      {37, 70, 103, 116, 103, 70, 37},   {55, 103, 150, 170, 150, 103, 55},
      {62, 116, 170, 192, 170, 116, 62}, {55, 103, 150, 170, 150, 103, 55}, {37, 70, 103, 116, 103, 70, 37},
      {20, 37, 55, 62, 55, 37, 20},
  };
  const auto f = Kernel(3, 0.0f, 192.0f / 255.0f);
  EXPECT_EQ(f->RowRadius(), 3);
  EXPECT_EQ(f->ColumnRadius(), 3);
  EXPECT_EQ(f->Divisor(), 256);
  EXPECT_EQ(KernelOf(*f), expected);
}

// Direct neighbours are 256 * exp(-1/4) = 199.4 and corners, at squared distance 2, are 256 *
// exp(-2/4) = 155.3.
TEST(GlowKernel, RadiusOneAtFullStrength) {
  const std::vector<std::vector<int>> expected = {{155, 199, 155}, {199, 256, 199}, {155, 199, 155}};
  EXPECT_EQ(KernelOf(*Kernel(1, 0.0f, 1.0f)), expected);
}

TEST(GlowKernel, RadiusTwoWithFullSpreadIsAFlatDiscWithSoftCorners) {
  const std::vector<std::vector<int>> expected = {
      {181, 248, 256, 248, 181}, {248, 256, 256, 256, 248}, {256, 256, 256, 256, 256},
      {248, 256, 256, 256, 248}, {181, 248, 256, 248, 181},
  };
  EXPECT_EQ(KernelOf(*Kernel(2, 1.0f, 1.0f)), expected);
}

// With a single weight there is no distance to fall off over, so the spread of 0.3 must not show
// in the result.
TEST(GlowKernel, RadiusZeroIsOneWeightOfTheStrength) {
  for (float strength : {1.0f, 0.5f, 192.0f / 255.0f, 0.0f}) {
    const auto f = Kernel(0, 0.3f, strength);
    ASSERT_EQ(f->RowRadius(), 0);
    EXPECT_EQ(f->Weights()[0][0], int(256.0 * double(strength))) << strength;
  }
}

// Each value becomes value * 128 / 256, cut: 1 gives 0, 3 gives 1 and 255 gives 127. Rounding to
// nearest would fail here.
TEST(GlowKernel, RadiusZeroScalesEveryValue) {
  const auto f = Kernel(0, 0.0f, 0.5f);  // weight 128
  OwnedPlane in(2, 3), out(2, 3);
  const int values[6] = {0, 1, 2, 3, 128, 255};
  for (int k = 0; k < 6; ++k) in[k / 3][k % 3] = values[k];
  ApplyFilter(*f, in.get(), 0, 0, 2, 3, out.get(), 0, 0);
  EXPECT_EQ(out.Values(), (std::vector<std::int32_t>{0, 0, 1, 1, 64, 127}));
}

// The weights 256, 199 and 155 turn 255 into 255, 198 and 154. The output starts at -1, so the
// zeros in the outer rows prove that pixels out of the kernel's reach are written too.
TEST(GlowFilterApply, SinglePixelSpreadsWithTheKernelWeights) {
  const auto f = Kernel(1, 0.0f, 1.0f);
  OwnedPlane in(5, 5), out(5, 5, -1);
  in[2][2] = 255;
  ApplyFilter(*f, in.get(), 0, 0, 5, 5, out.get(), 0, 0);
  EXPECT_EQ(out[2][2], 255);
  for (auto [r, c] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}}) EXPECT_EQ(out[r][c], 198) << r << "," << c;
  for (auto [r, c] : {std::pair{1, 1}, {1, 3}, {3, 1}, {3, 3}}) EXPECT_EQ(out[r][c], 154) << r << "," << c;
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(out[0][j], 0);
    EXPECT_EQ(out[4][j], 0);
  }
}

TEST(GlowFilterApply, CornerValueSpreadsOnlyIntoThePlane) {
  const auto f = Kernel(2, 0.0f, 1.0f);
  // The input area is the lower-right 3 x 3 of a 4 x 4 plane whose first row
  // and column hold bright values that lie outside the area and must not count.
  OwnedPlane in(4, 4, 255), out(3, 3, -1);
  for (int i = 1; i < 4; ++i) {
    for (int j = 1; j < 4; ++j) in[i][j] = 0;
  }
  in[1][1] = 200;
  ApplyFilter(*f, in.get(), 1, 1, 3, 3, out.get(), 0, 0);
  // The kernel's centre is [2][2] and the bright pixel lands on output [0][0], so only the
  // lower-right quarter of the weights is seen.
  const auto& w = f->Weights();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(out[i][j], 200 * w[2 + i][2 + j] / 256) << i << "," << j;
  }
}

// The centre weight alone already yields 255 at [1][2]; anything added from the equal neighbour
// would push it over. This holds the filter to a maximum, not a sum.
TEST(GlowFilterApply, EqualNeighboursNeverAddUp) {
  const auto f = Kernel(2, 0.5f, 1.0f);
  OwnedPlane in(3, 6), out(3, 6);
  in[1][2] = in[1][3] = 255;
  ApplyFilter(*f, in.get(), 0, 0, 3, 6, out.get(), 0, 0);
  for (std::int32_t v : out.Values()) EXPECT_LE(v, 255);
  EXPECT_EQ(out[1][2], 255);
}

// Input [1][1] lands on output [1 + 2][1 + 3]. The 3 x 3 result fills rows 2 to 4 and columns 3 to
// 5; the cells just above and just left of it must keep the fill of -7.
TEST(GlowFilterApply, OutputOffsetsPlaceTheResult) {
  const auto f = Kernel(1, 0.0f, 1.0f);
  OwnedPlane in(3, 3), out(5, 6, -7);
  in[1][1] = 255;
  ApplyFilter(*f, in.get(), 0, 0, 3, 3, out.get(), 2, 3);
  EXPECT_EQ(out[3][4], 255);
  EXPECT_EQ(out[2][3], 154);
  EXPECT_EQ(out[1][3], -7);
  EXPECT_EQ(out[2][2], -7);
}

// The factory owns what GetFilter returns. A setter drops the cached kernel only when the value
// really differs, and a different radius also brings a new one.
TEST(GlowFilterFactory, CachesTheKernelUntilAParameterChanges) {
  OuterGlowFilterFactory factory;
  Filter* first = factory.GetFilter(2, 2);
  EXPECT_EQ(factory.GetFilter(2, 2), first);
  factory.SetSpread(0.0f);  // the stored value: keeps the kernel
  factory.SetStrength(1.0f);
  EXPECT_EQ(factory.GetFilter(2, 2), first);

  factory.ReleaseFilter(first);  // the cached one is kept
  EXPECT_EQ(factory.GetFilter(2, 2), first);

  auto* bigger = dynamic_cast<NeighborWeightedFilter*>(factory.GetFilter(3, 3));
  ASSERT_NE(bigger, nullptr);
  EXPECT_EQ(bigger->RowRadius(), 3);

  // The rebuild is checked through the weights, not the address, because a new kernel may be
  // allocated where the old one was.
  factory.SetSpread(0.5f);
  auto* rebuilt = dynamic_cast<NeighborWeightedFilter*>(factory.GetFilter(3, 3));
  ASSERT_NE(rebuilt, nullptr);
  // The full-weight disc now has radius 1.5: the direct neighbours of the
  // centre are at full weight, which they were not before.
  EXPECT_EQ(rebuilt->Weights()[3][4], 256);
  // Three rows above the centre is still outside the disc of radius 1.5, so the weight there stays
  // below full.
  EXPECT_LT(rebuilt->Weights()[0][3], 256);
}

TEST(GlowFilterFactory, NewParametersRebuildTheKernel) {
  OuterGlowFilterFactory factory;
  auto* a = static_cast<NeighborWeightedFilter*>(factory.GetFilter(1, 1));
  EXPECT_EQ(a->Weights()[1][1], 256);
  factory.SetStrength(0.5f);
  auto* b = static_cast<NeighborWeightedFilter*>(factory.GetFilter(1, 1));
  EXPECT_EQ(b->Weights()[1][1], 128);
  // The corner is 256 * exp(-2/4) * 0.5 = 77.6, cut to 77: strength is applied before the cut.
  EXPECT_EQ(b->Weights()[0][0], int(256.0 * std::exp(-2.0 / 4.0) * 0.5));
}

// A filter the factory does not hold as its cached one is deleted on release, hence release() on
// the unique_ptr to give up ownership first. Null is accepted, and neither call may disturb the
// cached kernel.
TEST(GlowFilterFactory, ReleasingAForeignFilterDestroysIt) {
  OuterGlowFilterFactory factory;
  Filter* cached = factory.GetFilter(1, 1);
  factory.ReleaseFilter(factory.BuildFilter(2).release());  // leak-checked by the sanitizer
  factory.ReleaseFilter(nullptr);
  EXPECT_EQ(factory.GetFilter(1, 1), cached);
}

// Matches the text of the failed assertion, so the check has to be active in the build under test.
TEST(GlowFilterFactoryDeathTest, UnequalRadiiAreAProgrammingError) {
  OuterGlowFilterFactory factory;
  EXPECT_DEATH(factory.GetFilter(2, 3), "r == c");
}

// ---- the fast path (held to the straightforward loop in tests/gui/util/KernelsTest.cpp)

TEST(GlowFilterFastPath, DeclinesWhatItCannotProveEqual) {
  // The fast pass returns false when it declines. Each refusal changes one thing, and the accepted
  // call at the end of the series shows that the plane is otherwise fine.
  OwnedPlane in(4, 4, 10), out(4, 4);
  const auto f = Kernel(1, 0.0f, 1.0f);
  // Input outside 0..255 and output overlapping the input.
  in[2][2] = 300;
  EXPECT_FALSE(glow::ApplyNeighborMaxFast(*f, in.get(), 0, 0, 4, 4, out.get(), 0, 0));
  in[2][2] = -1;
  EXPECT_FALSE(glow::ApplyNeighborMaxFast(*f, in.get(), 0, 0, 4, 4, out.get(), 0, 0));
  in[2][2] = 10;
  // Writing the 3 x 3 result at [1][1] of the same plane would overwrite input cells of the same
  // area.
  EXPECT_FALSE(glow::ApplyNeighborMaxFast(*f, in.get(), 0, 0, 3, 3, in.get(), 1, 1));
  EXPECT_TRUE(glow::ApplyNeighborMaxFast(*f, in.get(), 0, 0, 4, 4, out.get(), 0, 0));
  // An asymmetric kernel and weights above 257.
  for (int bad : {0, 1}) {
    IntensityPlane w = AllocPlane(3, 3);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) w[i][j] = 100;
    }
    // Case 0 leaves [2][1] and [1][0] at 100 against 50 at [0][1], which breaks the symmetry; case
    // 1 stays symmetric but has a centre that is too heavy.
    if (bad == 0)
      w[0][1] = 50;
    else
      w[1][1] = 258;
    const NeighborWeightedFilter g(w, 1, 1, 256);
    EXPECT_FALSE(glow::ApplyNeighborMaxFast(g, in.get(), 0, 0, 4, 4, out.get(), 0, 0)) << bad;
  }
}

// Results written one row down and one column right become input for later pixels, so the answer
// depends on the loop order. Two equal planes show that ApplyFilter keeps the order of the
// straight loop.
TEST(GlowFilterApply, AliasedOutputFollowsTheStraightLoop) {
  const auto f = Kernel(1, 0.0f, 1.0f);
  OwnedPlane a(6, 6), b(6, 6);
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) a[i][j] = b[i][j] = (i * 7 + j * 13) % 256;
  }
  ApplyFilter(*f, a.get(), 0, 0, 5, 5, a.get(), 1, 1);
  ApplyFilterStraight(*f, b.get(), 0, 0, 5, 5, b.get(), 1, 1);
  EXPECT_EQ(a.Values(), b.Values());
}

}  // namespace
