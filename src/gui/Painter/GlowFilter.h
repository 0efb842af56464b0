#pragma once
// Glow kernels. A glow spreads the text's grey mask outward with a weighted
// maximum rather than a blur: every output value is the largest neighbour
// value scaled by a weight that falls off with distance, so a bright pixel
// lights its surroundings with a soft edge and overlapping contributions never
// add up beyond the brightest one. The kernel is a flat disc of full weight
// whose rim falls off like a Gaussian.
#include <cstdint>
#include <memory>

#include "gui/Painter/IntensityPlane.h"

class Filter {
 public:
  Filter() = default;
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;
  virtual ~Filter() = default;
  // The output value at (row, column) of the `rows` x `columns` area of
  // `input` that starts at (rowOffset, columnOffset).
  virtual std::int32_t Apply(IntensityPlane input, int rowOffset, int columnOffset, int rows, int columns, int row,
                             int column) const = 0;
};

// The largest neighbour value times its weight, divided by the divisor.
// Neighbours outside the area contribute nothing.
class NeighborWeightedFilter : public Filter {
 public:
  // Takes ownership of `weights`, a (2 * rowRadius + 1) x (2 * columnRadius + 1)
  // table of non-negative weights centred at [rowRadius][columnRadius].
  NeighborWeightedFilter(IntensityPlane weights, int rowRadius, int columnRadius, int divisor);
  ~NeighborWeightedFilter() override;

  std::int32_t Apply(IntensityPlane input, int rowOffset, int columnOffset, int rows, int columns, int row,
                     int column) const override;

  const std::int32_t* const* Weights() const { return m_weights; }
  int Divisor() const { return m_divisor; }
  int RowRadius() const { return m_rowRadius; }
  int ColumnRadius() const { return m_colRadius; }

 private:
  IntensityPlane m_weights;
  std::int32_t m_divisor;
  std::int32_t m_rowRadius;
  std::int32_t m_colRadius;
};

class FilterFactory {
 public:
  FilterFactory() = default;
  FilterFactory(const FilterFactory&) = delete;
  FilterFactory& operator=(const FilterFactory&) = delete;
  virtual ~FilterFactory() = default;
  // The factory keeps ownership of the filter it returns; hand it back with
  // ReleaseFilter after use.
  virtual Filter* GetFilter(std::uint32_t rowRadius, std::uint32_t columnRadius) = 0;
  virtual void ReleaseFilter(Filter* filter) = 0;
};

// Builds the glow kernel and keeps the last one, since building costs a square
// root and an exponential per weight; it is rebuilt only when the spread, the
// strength or the radius changes.
class OuterGlowFilterFactory : public FilterFactory {
 public:
  OuterGlowFilterFactory() = default;
  ~OuterGlowFilterFactory() override;

  // Share of the radius covered by the full-weight disc, 0.0 .. 1.0.
  void SetSpread(float value);
  // Height of the kernel, 0.0 .. 1.0.
  void SetStrength(float value);
  float Spread() const { return m_spreadRatio; }
  float Strength() const { return m_strength; }

  // Row and column radius must be equal (assertion "r == c").
  Filter* GetFilter(std::uint32_t r, std::uint32_t c) override;
  // Destroys a filter that is not the cached one; keeps the cached one.
  void ReleaseFilter(Filter* filter) override;
  void InvalidateFilter();

  // A new kernel of radius `radius` for the current spread and strength.
  std::unique_ptr<NeighborWeightedFilter> BuildFilter(std::uint32_t radius) const;

 private:
  float m_spreadRatio = 0.0f;
  float m_strength = 1.0f;
  std::unique_ptr<NeighborWeightedFilter> m_filter;
};

// Runs `filter` over the `rows` x `columns` area of `input` starting at
// (inputRowOffset, inputColumnOffset), writing output[outputRowOffset + i]
// [outputColumnOffset + j] = filter.Apply(input, ..., i, j) for every i, j.
// A NeighborWeightedFilter with symmetric weights over 8-bit input takes an
// exact fast path whose results equal ApplyFilterStraight's bit for bit.
void ApplyFilter(const Filter& filter, IntensityPlane input, int inputRowOffset, int inputColumnOffset, int rows,
                 int columns, IntensityPlane output, int outputRowOffset, int outputColumnOffset);

// The straightforward loop: one Apply per output value, in row-major order.
void ApplyFilterStraight(const Filter& filter, IntensityPlane input, int inputRowOffset, int inputColumnOffset,
                         int rows, int columns, IntensityPlane output, int outputRowOffset, int outputColumnOffset);
