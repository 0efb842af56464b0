#pragma once
// The exact fast path of ApplyFilter for symmetric neighbour-maximum kernels.
//
// How it works. With 8-bit input and weights of at most 257 every product fits
// in 16 bits, and since truncating division keeps order, the maximum of the
// quotients is the quotient of the maximum product: the kernel is run on raw
// products and divided once at the end. A weight w >= 0 also keeps order, so
// for a kernel symmetric left to right max(a * w, b * w) = max(a, b) * w: each
// input row first takes the pairwise maxima M_j[x] = max(in[x - j], in[x + j]),
// and kernel row k then needs only the taps j = 0 .. C on those. A kernel
// symmetric top to bottom gives the same row of products H_k for the output
// rows k above and k below, so each lit input row is scattered into the
// accumulators of the output rows it reaches and empty input rows cost
// nothing. Neighbours outside the plane are zeros, which never beat the
// starting maximum of 0, exactly as the straightforward loop skips them.
//
// Anything this path cannot prove equal (another filter class, an asymmetric
// or out-of-range kernel, input outside 0 .. 255, output overlapping input)
// goes to the straightforward loop.
#include <cstdint>

#include "gui/Painter/GlowFilter.h"
#include "platform/base/Cpu.h"

namespace glow {

// Spans of rows are processed in blocks of this many 16-bit values, a multiple
// of every vector width in use.
constexpr int kBlock = 32;

// The taps of the kernel's lower-right quarter: for kernel row k, the taps
// tapBegin[k] .. tapBegin[k + 1] - 1, each a column j and a weight splatted
// over kBlock lanes at splat + kBlock * tap. Zero weights are left out.
struct ScatterPlan {
  int rowRadius = 0;
  int columnRadius = 0;
  const int* tapBegin = nullptr;
  const int* tapColumn = nullptr;
  const std::uint16_t* splat = nullptr;
};

// Row kernels, one set per instruction set. Spans [a, b) are multiples of
// kBlock; `p` points at column 0 of a zero-padded row.
struct RowOps {
  // m[j][x] = max(p[x - j], p[x + j]) for j = 1 .. columnRadius.
  void (*pairMax)(const std::uint16_t* p, std::uint16_t* const* m, int columnRadius, int a, int b);
  // For each kernel row k: h = max over taps of m[j][x] * w; up[k][x] and
  // down[k][x] (where not null) become max(themselves, h).
  void (*scatter)(const std::uint16_t* const* m, const ScatterPlan& plan, std::uint16_t* const* up,
                  std::uint16_t* const* down, int a, int b);
  // out[x] = acc[x] / divisor for x in [a, b); b need not be a block multiple.
  void (*finish)(const std::uint16_t* acc, std::int32_t* out, int a, int b, int divisor);
};

const RowOps& ScalarRowOps();
#if defined(__x86_64__) || defined(__i386__)
const RowOps& Sse2RowOps();
const RowOps& Avx2RowOps();
const RowOps& Avx512RowOps();
#endif

// The row kernels the fast path chooses from (see platform/base/Cpu.h).
const win::detail::KernelTable<const RowOps*>& RowOpsKernels();

// Runs the fast path and returns true, or returns false without writing
// anything when the fast path cannot guarantee the straightforward result.
bool ApplyNeighborMaxFast(const Filter& filter, IntensityPlane input, int inputRowOffset, int inputColumnOffset,
                          int rows, int columns, IntensityPlane output, int outputRowOffset, int outputColumnOffset);

// The same over input that is 8-bit already: input[i] points at the `columns`
// values of row i of the area. Writes what ApplyFilter writes for a plane of
// the same values and returns true, or returns false without writing when the
// filter is not one the fast path takes. The output must not share memory
// with the input.
bool ApplyNeighborMax8(const Filter& filter, const std::uint8_t* const* input, int rows, int columns,
                       IntensityPlane output, int outputRowOffset, int outputColumnOffset);

}  // namespace glow
