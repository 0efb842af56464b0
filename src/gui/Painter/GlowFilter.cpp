/*
 * Builds a radial weight table from spread and strength, then takes a weighted maximum around each
 * value of an input plane. OuterGlowFilterFactory caches one kernel and drops it when a setting or
 * the radius changes. ApplyFilter tries the vectorised path first and otherwise makes one virtual
 * Apply call per output value.
 */
#include "gui/Painter/GlowFilter.h"

#include <algorithm>
#include <cmath>

#include "gui/Painter/GlowFilterFast.h"
#include "platform/base/Assert.h"

NeighborWeightedFilter::NeighborWeightedFilter(IntensityPlane weights, int rowRadius, int columnRadius, int divisor)
    : m_weights(weights), m_divisor(divisor), m_rowRadius(rowRadius), m_colRadius(columnRadius) {}

// The row count must match the table's allocation, so the radius has to stay unchanged for the
// filter's lifetime.
NeighborWeightedFilter::~NeighborWeightedFilter() { FreePlane(m_weights, 2 * m_rowRadius + 1); }

std::int32_t NeighborWeightedFilter::Apply(IntensityPlane input, int rowOffset, int columnOffset, int rows, int columns,
                                           int row, int column) const {
  // Starting at zero means the result is never negative, even when every product is.
  std::int32_t best = 0;
  for (int di = -m_rowRadius; di <= m_rowRadius; ++di) {
    for (int dj = -m_colRadius; dj <= m_colRadius; ++dj) {
      const int r = row + di;
      const int c = column + dj;
      // Bounds are relative to the area and tested before the offsets are added, so plane values
      // just outside the area are not read.
      if (r < 0 || c < 0 || r >= rows || c >= columns) continue;
      const std::int32_t v = input[r + rowOffset][c + columnOffset] * m_weights[di + m_rowRadius][dj + m_colRadius];
      if (v > best) best = v;
    }
  }
  // Dividing once, after the maximum, truncates only the winner: 200 * 128 / 256 gives 100.
  return best / m_divisor;
}

OuterGlowFilterFactory::~OuterGlowFilterFactory() { InvalidateFilter(); }

void OuterGlowFilterFactory::SetSpread(float value) {
  if (value == m_spreadRatio) return;
  m_spreadRatio = value;
  InvalidateFilter();
}

void OuterGlowFilterFactory::SetStrength(float value) {
  if (value == m_strength) return;
  m_strength = value;
  InvalidateFilter();
}

Filter* OuterGlowFilterFactory::GetFilter(std::uint32_t r, std::uint32_t c) {
  VL_ASSERT(r == c);
  // Comparing the radius is enough, because the setters already drop the kernel when spread or
  // strength changes.
  if (m_filter && std::uint32_t(m_filter->RowRadius()) == r) return m_filter.get();
  InvalidateFilter();
  m_filter = BuildFilter(r);
  return m_filter.get();
}

void OuterGlowFilterFactory::ReleaseFilter(Filter* filter) {
  // Filters are handed out and back as raw pointers; only one that is not
  // the cached one is the caller's to give up.
  if (filter && filter != m_filter.get()) delete filter;
}

// Pointers obtained earlier from GetFilter dangle after this, so finish using them before changing
// a setting or asking for another radius.
void OuterGlowFilterFactory::InvalidateFilter() { m_filter.reset(); }

std::unique_ptr<NeighborWeightedFilter> OuterGlowFilterFactory::BuildFilter(std::uint32_t radius) const {
  const int r = int(radius);
  const int size = 2 * r + 1;
  IntensityPlane k = AllocPlane(size, size);
  const double strength = m_strength;
  const auto full = std::int32_t(256.0 * strength);
  if (radius == 0) {
    k[0][0] = full;
  } else {
    const double disc = double(radius) * double(m_spreadRatio);
    // The added 1 keeps the divisor below positive even at spread 1. With radius 4, spread 0.5 and
    // strength 1, disc is 2 and falloff 3, so distance 4 weighs 256 * exp(-4 / 6), truncated to
    // 131.
    const double falloff = (double(radius) - disc) + 1.0;
    for (int i = 0; i < size; ++i) {
      for (int j = 0; j < size; ++j) {
        const double di = double(i - r);
        const double dj = double(j - r);
        const double dist = std::sqrt(di * di + dj * dj);
        if (dist <= disc) {
          k[i][j] = full;
        } else {
          const double x = dist - disc;
          // The exponent divides by 2s, not 2s squared: that is the kernel's shape.
          const double g = std::min(std::exp(-(x * x) / (2.0 * falloff)), 1.0);
          k[i][j] = std::int32_t(256.0 * g * strength);
        }
      }
    }
  }
  // Divisor 256 cancels the weights' scale, so at strength 1 the disc passes values through
  // unchanged.
  return std::make_unique<NeighborWeightedFilter>(k, r, r, 256);
}

void ApplyFilterStraight(const Filter& filter, IntensityPlane input, int inputRowOffset, int inputColumnOffset,
                         int rows, int columns, IntensityPlane output, int outputRowOffset, int outputColumnOffset) {
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      output[outputRowOffset + i][outputColumnOffset + j] =
          filter.Apply(input, inputRowOffset, inputColumnOffset, rows, columns, i, j);
    }
  }
}

void ApplyFilter(const Filter& filter, IntensityPlane input, int inputRowOffset, int inputColumnOffset, int rows,
                 int columns, IntensityPlane output, int outputRowOffset, int outputColumnOffset) {
  // A false return comes before any output is written, so the fallback starts from untouched
  // planes.
  if (glow::ApplyNeighborMaxFast(filter, input, inputRowOffset, inputColumnOffset, rows, columns, output,
                                 outputRowOffset, outputColumnOffset)) {
    return;
  }
  ApplyFilterStraight(filter, input, inputRowOffset, inputColumnOffset, rows, columns, output, outputRowOffset,
                      outputColumnOffset);
}
