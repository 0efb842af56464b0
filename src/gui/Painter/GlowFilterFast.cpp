#include "gui/Painter/GlowFilterFast.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <vector>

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

// The input area as 8-bit values with the extent [lo, hi) of each row's
// non-zero values; nothing when a value lies outside 0 .. 255.
struct Ink {
  std::vector<std::uint8_t> values;
  std::vector<int> lo;
  std::vector<int> hi;
};

bool ReadInk(IntensityPlane input, int ro, int co, int rows, int columns, Ink& ink) {
  ink.values.resize(std::size_t(rows) * std::size_t(columns));
  ink.lo.assign(std::size_t(rows), 0);
  ink.hi.assign(std::size_t(rows), 0);
  for (int i = 0; i < rows; ++i) {
    const std::int32_t* src = input[ro + i] + co;
    std::uint8_t* dst = ink.values.data() + std::size_t(i) * std::size_t(columns);
    std::uint32_t outOfRange = 0;
    for (int j = 0; j < columns; ++j) {
      outOfRange |= std::uint32_t(src[j]) & ~0xFFu;
      dst[j] = std::uint8_t(src[j]);
    }
    if (outOfRange) return false;
    int lo = 0;
    while (lo < columns && dst[lo] == 0) ++lo;
    int hi = columns;
    while (hi > lo && dst[hi - 1] == 0) --hi;
    ink.lo[std::size_t(i)] = lo;
    ink.hi[std::size_t(i)] = hi;
  }
  return true;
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

// One accumulator row per output row within reach of the current input row,
// used as a ring; each remembers the block-aligned span it may be non-zero in.
struct Accumulators {
  int stride = 0;
  std::vector<std::uint16_t> data;
  std::vector<int> lo;
  std::vector<int> hi;

  std::uint16_t* Row(int slot) { return data.data() + std::size_t(slot) * std::size_t(stride); }
  void Widen(int slot, int a, int b) {
    if (lo[std::size_t(slot)] >= hi[std::size_t(slot)]) {
      lo[std::size_t(slot)] = a;
      hi[std::size_t(slot)] = b;
    } else {
      lo[std::size_t(slot)] = std::min(lo[std::size_t(slot)], a);
      hi[std::size_t(slot)] = std::max(hi[std::size_t(slot)], b);
    }
  }
};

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
  const std::optional<Taps> taps = PlanTaps(f);
  if (!taps) return false;
  const int rr = f.RowRadius();
  const int cr = f.ColumnRadius();
  const int ring = 2 * rr + 1;

  const std::int64_t stride = std::int64_t(RoundUp(columns)) + 2 * (std::int64_t(cr) + kBlock);
  const std::int64_t scratchRows = std::int64_t(ring) + cr + 1;
  if (stride * scratchRows * 2 + std::int64_t(rows) * columns > kMaxScratchBytes) return false;
  if (Overlaps(input, ro, co, output, oro, oco, rows, columns)) return false;
  Ink ink;
  if (!ReadInk(input, ro, co, rows, columns, ink)) return false;

  const RowOps& ops = *RowOpsKernels().Get();
  const ScatterPlan plan{rr, cr, taps->begin.data(), taps->column.data(), taps->splat.data()};
  // The padded input row: `pad` zeros on the left reach x - cr for x >= 0, and
  // the tail reaches x + cr for x up to the last block.
  const int pad = RoundUp(cr) + kBlock;
  std::vector<std::uint16_t> padded(std::size_t(pad + RoundUp(columns) + pad), 0);
  std::uint16_t* p = padded.data() + pad;
  const int mStride = RoundUp(columns) + kBlock;
  std::vector<std::uint16_t> pairs(std::size_t(cr + 1) * std::size_t(mStride));
  std::vector<std::uint16_t*> m(std::size_t(cr + 1));
  m[0] = p;
  for (int j = 1; j <= cr; ++j) m[std::size_t(j)] = pairs.data() + std::size_t(j) * std::size_t(mStride);

  Accumulators acc;
  acc.stride = mStride;
  acc.data.assign(std::size_t(ring) * std::size_t(mStride), 0);
  acc.lo.assign(std::size_t(ring), 0);
  acc.hi.assign(std::size_t(ring), 0);
  std::vector<std::uint16_t*> up(std::size_t(rr + 1));
  std::vector<std::uint16_t*> down(std::size_t(rr + 1));

  const int divisor = f.Divisor();
  auto finishRow = [&](int y) {
    const int slot = y % ring;
    std::int32_t* out = output[oro + y] + oco;
    std::uint16_t* row = acc.Row(slot);
    const int spanLo = acc.lo[std::size_t(slot)];
    const int spanHi = acc.hi[std::size_t(slot)];
    const int lo = std::min(spanLo, columns);
    const int hi = std::max(lo, std::min(spanHi, columns));
    std::fill(out, out + lo, 0);
    if (lo < hi) ops.finish(row, out, lo, hi, divisor);
    std::fill(out + hi, out + columns, 0);
    if (spanLo < spanHi) std::fill(row + spanLo, row + spanHi, std::uint16_t(0));
    acc.lo[std::size_t(slot)] = acc.hi[std::size_t(slot)] = 0;
  };

  int writtenLo = 0, writtenHi = 0;  // the input values currently in `p`
  for (int r = 0; r < rows; ++r) {
    const int lo = ink.lo[std::size_t(r)];
    const int hi = ink.hi[std::size_t(r)];
    if (lo < hi) {
      std::fill(p + writtenLo, p + writtenHi, std::uint16_t(0));
      const std::uint8_t* src = ink.values.data() + std::size_t(r) * std::size_t(columns);
      for (int x = lo; x < hi; ++x) p[x] = src[x];
      writtenLo = lo;
      writtenHi = hi;

      const int a = RoundDown(std::max(0, lo - cr));
      const int b = RoundUp(std::min(columns, hi + cr));
      ops.pairMax(p, m.data(), cr, a, b);
      for (int k = 0; k <= rr; ++k) {
        const bool hasTaps = taps->begin[std::size_t(k)] != taps->begin[std::size_t(k) + 1];
        const int above = r - k;
        const int below = r + k;
        up[std::size_t(k)] = (hasTaps && above >= 0) ? acc.Row(above % ring) : nullptr;
        down[std::size_t(k)] = (hasTaps && k > 0 && below < rows) ? acc.Row(below % ring) : nullptr;
        if (up[std::size_t(k)]) acc.Widen(above % ring, a, b);
        if (down[std::size_t(k)]) acc.Widen(below % ring, a, b);
      }
      ops.scatter(m.data(), plan, up.data(), down.data(), a, b);
    }
    if (r - rr >= 0) finishRow(r - rr);
  }
  for (int y = std::max(0, rows - rr); y < rows; ++y) finishRow(y);
  return true;
}

}  // namespace glow
