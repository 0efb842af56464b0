#include "gui/Painter/GlowFilterFast.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <vector>

#include "gui/Painter/PlaneOps.h"

namespace glow {

namespace scalar {
struct V {
  static constexpr int kLanes = 1;
  using T = std::uint16_t;
  static T Zero() { return 0; }
  static T Load(const std::uint16_t* p) { return *p; }
  static void Store(std::uint16_t* p, T v) { *p = v; }
  static T Max(T a, T b) { return std::max(a, b); }
  static T Mul(T a, T b) { return T(unsigned(a) * unsigned(b)); }
  static void StoreShr8(std::int32_t* out, T v) { *out = std::int32_t(v >> 8); }
};
#include "gui/Painter/GlowRowOps.inc"
}  // namespace scalar

const RowOps& ScalarRowOps() { return scalar::kOps; }

namespace {

// 255 * 257 = 65535: every product of an 8-bit value and such a weight fits in
// 16 bits.
constexpr std::int32_t kMaxWeight = 257;
// Beyond this much scratch memory the straightforward loop is used instead.
constexpr std::int64_t kMaxScratchBytes = std::int64_t(256) << 20;

int RoundDown(int v) { return v / kBlock * kBlock; }
int RoundUp(int v) { return (v + kBlock - 1) / kBlock * kBlock; }

// The kernel's taps, or nothing when the kernel is outside what the fast path
// handles exactly.
struct Taps {
  std::vector<int> begin;
  std::vector<int> column;
  std::vector<std::uint16_t> splat;
};

std::optional<Taps> PlanTaps(const NeighborWeightedFilter& f) {
  const int rr = f.RowRadius();
  const int cr = f.ColumnRadius();
  if (rr < 0 || cr < 0 || f.Divisor() <= 0 || !f.Weights()) return std::nullopt;
  if (rr > 4096 || cr > 4096) return std::nullopt;
  const std::int32_t* const* w = f.Weights();
  for (int i = 0; i <= 2 * rr; ++i) {
    for (int j = 0; j <= 2 * cr; ++j) {
      const std::int32_t v = w[i][j];
      if (v < 0 || v > kMaxWeight) return std::nullopt;
      if (v != w[2 * rr - i][j] || v != w[i][2 * cr - j]) return std::nullopt;
    }
  }
  Taps taps;
  for (int k = 0; k <= rr; ++k) {
    taps.begin.push_back(int(taps.column.size()));
    for (int j = 0; j <= cr; ++j) {
      const std::int32_t v = w[rr + k][cr + j];
      if (v == 0) continue;
      taps.column.push_back(j);
      taps.splat.insert(taps.splat.end(), kBlock, std::uint16_t(v));
    }
  }
  taps.begin.push_back(int(taps.column.size()));
  return taps;
}

// True when some output row shares memory with some input row of the area, in
// which case the straightforward loop (which reads values it has already
// written) is the definition to follow.
bool Overlaps(IntensityPlane input, int ro, int co, IntensityPlane output, int oro, int oco, int rows, int columns) {
  using Range = std::pair<std::uintptr_t, std::uintptr_t>;
  const std::size_t bytes = std::size_t(columns) * sizeof(std::int32_t);
  std::vector<Range> in(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const auto start = reinterpret_cast<std::uintptr_t>(input[ro + i] + co);
    in[std::size_t(i)] = {start, start + bytes};
  }
  std::sort(in.begin(), in.end());
  // After sorting by start, the running maximum of ends answers "does any
  // range starting before p end after q".
  std::vector<std::uintptr_t> maxEnd(in.size());
  std::uintptr_t running = 0;
  for (std::size_t i = 0; i < in.size(); ++i) maxEnd[i] = running = std::max(running, in[i].second);
  for (int i = 0; i < rows; ++i) {
    const auto start = reinterpret_cast<std::uintptr_t>(output[oro + i] + oco);
    const std::uintptr_t end = start + bytes;
    const auto it = std::lower_bound(in.begin(), in.end(), Range{end, 0});
    const std::size_t before = std::size_t(it - in.begin());
    if (before > 0 && maxEnd[before - 1] > start) return true;
  }
  return false;
}

// What one run needs besides its input and output, kept between runs so that
// a glow drawn again allocates nothing: the taps of the last kernel (with a
// copy of its weights, to know it again), the input as 8-bit rows when it
// came as a plane, and the rows the kernels work in. Each thread has its own;
// anything beyond kKeptBytes is given back after the run.
struct Scratch {
  // The last kernel planned: its radii, divisor and weights, and its taps
  // (none when the fast path cannot take it).
  int rowRadius = -1, columnRadius = -1, divisor = 0;
  std::vector<std::int32_t> weights;
  std::optional<Taps> taps;

  std::vector<std::uint8_t> values;
  std::vector<const std::uint8_t*> rows;
  std::vector<std::uint16_t> padded, pairs, acc;
  std::vector<std::uint16_t*> m, up, down;
  std::vector<int> lo, hi, accLo, accHi;

  static constexpr std::size_t kKeptBytes = std::size_t(64) << 10;

  // The taps of `f`, planned again only when its kernel differs from the last.
  const std::optional<Taps>& TapsOf(const NeighborWeightedFilter& f) {
    const int rr = f.RowRadius(), cr = f.ColumnRadius();
    // Only a kernel of sane size is remembered (and so compared).
    const bool rememberable = f.Weights() && rr >= 0 && cr >= 0 && rr <= 4096 && cr <= 4096;
    bool same = rememberable && rr == rowRadius && cr == columnRadius && f.Divisor() == divisor;
    if (same) {
      const std::size_t width = std::size_t(2 * cr + 1);
      for (int i = 0; same && i <= 2 * rr; ++i)
        same = std::equal(f.Weights()[i], f.Weights()[i] + width, weights.data() + std::size_t(i) * width);
    }
    if (same) return taps;
    taps = PlanTaps(f);
    rowRadius = rr;
    columnRadius = cr;
    divisor = f.Divisor();
    weights.clear();
    if (rememberable) {
      for (int i = 0; i <= 2 * rr; ++i) weights.insert(weights.end(), f.Weights()[i], f.Weights()[i] + 2 * cr + 1);
    } else {
      rowRadius = columnRadius = -1;  // never matched again
    }
    return taps;
  }

  std::size_t Bytes() const {
    return values.capacity() + rows.capacity() * sizeof(void*) +
           (padded.capacity() + pairs.capacity() + acc.capacity()) * 2 +
           (m.capacity() + up.capacity() + down.capacity()) * sizeof(void*) +
           (lo.capacity() + hi.capacity() + accLo.capacity() + accHi.capacity()) * sizeof(int);
  }
  void Trim() {
    if (Bytes() <= kKeptBytes) return;
    Scratch kept;
    kept.rowRadius = rowRadius;
    kept.columnRadius = columnRadius;
    kept.divisor = divisor;
    kept.weights = std::move(weights);
    kept.taps = std::move(taps);
    *this = std::move(kept);
  }
};

Scratch& TheScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// Whether a run over a rows x columns area of kernel `f` stays within the
// scratch bound.
bool WithinScratch(const NeighborWeightedFilter& f, int rows, int columns) {
  const std::int64_t stride = std::int64_t(RoundUp(columns)) + 2 * (std::int64_t(f.ColumnRadius()) + kBlock);
  const std::int64_t scratchRows = std::int64_t(2 * f.RowRadius() + 1) + f.ColumnRadius() + 1;
  return stride * scratchRows * 2 + std::int64_t(rows) * columns <= kMaxScratchBytes;
}

// The run itself, over the 8-bit rows s.rows[0 .. rows).
void Run(Scratch& s, const NeighborWeightedFilter& f, const Taps& taps, int rows, int columns, IntensityPlane output,
         int oro, int oco) {
  const int rr = f.RowRadius();
  const int cr = f.ColumnRadius();
  const int ring = 2 * rr + 1;
  s.lo.resize(std::size_t(rows));
  s.hi.resize(std::size_t(rows));
  for (int i = 0; i < rows; ++i)
    NonZeroSpan(s.rows[std::size_t(i)], columns, s.lo[std::size_t(i)], s.hi[std::size_t(i)]);

  const RowOps& ops = *RowOpsKernels().Get();
  const ScatterPlan plan{rr, cr, taps.begin.data(), taps.column.data(), taps.splat.data()};
  // The padded input row: `pad` zeros on the left reach x - cr for x >= 0, and
  // the tail reaches x + cr for x up to the last block.
  const int pad = RoundUp(cr) + kBlock;
  s.padded.assign(std::size_t(pad + RoundUp(columns) + pad), 0);
  std::uint16_t* p = s.padded.data() + pad;
  const int mStride = RoundUp(columns) + kBlock;
  s.pairs.resize(std::size_t(cr + 1) * std::size_t(mStride));
  s.m.resize(std::size_t(cr + 1));
  s.m[0] = p;
  for (int j = 1; j <= cr; ++j) s.m[std::size_t(j)] = s.pairs.data() + std::size_t(j) * std::size_t(mStride);

  // One accumulator row per output row within reach of the current input row,
  // used as a ring; each remembers the block-aligned span it may be non-zero in.
  s.acc.assign(std::size_t(ring) * std::size_t(mStride), 0);
  s.accLo.assign(std::size_t(ring), 0);
  s.accHi.assign(std::size_t(ring), 0);
  const auto accRow = [&](int slot) { return s.acc.data() + std::size_t(slot) * std::size_t(mStride); };
  const auto widen = [&](int slot, int a, int b) {
    int& lo = s.accLo[std::size_t(slot)];
    int& hi = s.accHi[std::size_t(slot)];
    if (lo >= hi) {
      lo = a;
      hi = b;
    } else {
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    }
  };
  s.up.resize(std::size_t(rr + 1));
  s.down.resize(std::size_t(rr + 1));

  const int divisor = f.Divisor();
  auto finishRow = [&](int y) {
    const int slot = y % ring;
    std::int32_t* out = output[oro + y] + oco;
    std::uint16_t* row = accRow(slot);
    const int spanLo = s.accLo[std::size_t(slot)];
    const int spanHi = s.accHi[std::size_t(slot)];
    const int lo = std::min(spanLo, columns);
    const int hi = std::max(lo, std::min(spanHi, columns));
    std::fill(out, out + lo, 0);
    if (lo < hi) ops.finish(row, out, lo, hi, divisor);
    std::fill(out + hi, out + columns, 0);
    if (spanLo < spanHi) std::fill(row + spanLo, row + spanHi, std::uint16_t(0));
    s.accLo[std::size_t(slot)] = s.accHi[std::size_t(slot)] = 0;
  };

  int writtenLo = 0, writtenHi = 0;  // the input values currently in `p`
  for (int r = 0; r < rows; ++r) {
    const int lo = s.lo[std::size_t(r)];
    const int hi = s.hi[std::size_t(r)];
    if (lo < hi) {
      std::fill(p + writtenLo, p + writtenHi, std::uint16_t(0));
      const std::uint8_t* src = s.rows[std::size_t(r)];
      for (int x = lo; x < hi; ++x) p[x] = src[x];
      writtenLo = lo;
      writtenHi = hi;

      const int a = RoundDown(std::max(0, lo - cr));
      const int b = RoundUp(std::min(columns, hi + cr));
      ops.pairMax(p, s.m.data(), cr, a, b);
      for (int k = 0; k <= rr; ++k) {
        const bool hasTaps = taps.begin[std::size_t(k)] != taps.begin[std::size_t(k) + 1];
        const int above = r - k;
        const int below = r + k;
        s.up[std::size_t(k)] = (hasTaps && above >= 0) ? accRow(above % ring) : nullptr;
        s.down[std::size_t(k)] = (hasTaps && k > 0 && below < rows) ? accRow(below % ring) : nullptr;
        if (s.up[std::size_t(k)]) widen(above % ring, a, b);
        if (s.down[std::size_t(k)]) widen(below % ring, a, b);
      }
      ops.scatter(s.m.data(), plan, s.up.data(), s.down.data(), a, b);
    }
    if (r - rr >= 0) finishRow(r - rr);
  }
  for (int y = std::max(0, rows - rr); y < rows; ++y) finishRow(y);
}

}  // namespace

const win::detail::KernelTable<const RowOps*>& RowOpsKernels() {
  using win::detail::Isa;
#if defined(__x86_64__) || defined(__i386__)
  static const win::detail::KernelTable<const RowOps*> kTable{{Isa::kPortable, &ScalarRowOps()},
                                                              {Isa::kSse2, &Sse2RowOps()},
                                                              {Isa::kAvx2, &Avx2RowOps()},
                                                              {Isa::kAvx512, &Avx512RowOps()}};
#else
  static const win::detail::KernelTable<const RowOps*> kTable{{Isa::kPortable, &ScalarRowOps()}};
#endif
  return kTable;
}

bool ApplyNeighborMaxFast(const Filter& filter, IntensityPlane input, int ro, int co, int rows, int columns,
                          IntensityPlane output, int oro, int oco) {
  if (typeid(filter) != typeid(NeighborWeightedFilter)) return false;
  if (rows <= 0 || columns <= 0) return false;
  // Keeps the block arithmetic below far from overflow; no plane comes close.
  if (columns > (1 << 28)) return false;
  const auto& f = static_cast<const NeighborWeightedFilter&>(filter);
  Scratch& s = TheScratch();
  const std::optional<Taps>& taps = s.TapsOf(f);
  if (!taps || !WithinScratch(f, rows, columns)) return false;
  if (Overlaps(input, ro, co, output, oro, oco, rows, columns)) return false;
  // The area as 8-bit rows; a value outside 0 .. 255 sends it to the
  // straightforward loop.
  s.values.resize(std::size_t(rows) * std::size_t(columns));
  s.rows.resize(std::size_t(rows));
  for (int i = 0; i < rows; ++i) {
    const std::int32_t* src = input[ro + i] + co;
    std::uint8_t* dst = s.values.data() + std::size_t(i) * std::size_t(columns);
    std::uint32_t outOfRange = 0;
    for (int j = 0; j < columns; ++j) {
      outOfRange |= std::uint32_t(src[j]) & ~0xFFu;
      dst[j] = std::uint8_t(src[j]);
    }
    if (outOfRange) {
      s.Trim();
      return false;
    }
    s.rows[std::size_t(i)] = dst;
  }
  Run(s, f, *taps, rows, columns, output, oro, oco);
  s.Trim();
  return true;
}

bool ApplyNeighborMax8(const Filter& filter, const std::uint8_t* const* input, int rows, int columns,
                       IntensityPlane output, int oro, int oco) {
  if (typeid(filter) != typeid(NeighborWeightedFilter)) return false;
  if (rows <= 0 || columns <= 0 || columns > (1 << 28)) return false;
  const auto& f = static_cast<const NeighborWeightedFilter&>(filter);
  Scratch& s = TheScratch();
  const std::optional<Taps>& taps = s.TapsOf(f);
  if (!taps || !WithinScratch(f, rows, columns)) return false;
  s.rows.assign(input, input + rows);
  Run(s, f, *taps, rows, columns, output, oro, oco);
  s.Trim();
  return true;
}

}  // namespace glow
