#pragma once
// The one way fast paths are chosen for the processor.
//
// A family of kernels (the blend of a row, premultiplication, the glow
// filter's row operations, the region's key mask, ...) is a KernelTable: one
// kernel per instruction set it has been written for, the portable one always
// among them. The processor's instruction sets are read once; a table hands
// out the widest of its kernels that the processor runs and that does not
// exceed the ceiling.
//
// The ceiling is the one override. It starts at the processor's widest set,
// lowered by the environment variable VORLANE_ISA when that names a set
// ("portable", "sse2", "avx2", "avx512", "avx512vbmi"); tests and benchmarks
// move it with SetIsaCeiling to run each kernel in turn. It can only lower the
// choice: a set the processor lacks is never used.
#include <array>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace win::detail {

// Instruction sets, each including the ones before it. kAvx512 is
// AVX-512 F, BW, CD, DQ and VL; kAvx512Vbmi adds VBMI and VBMI2.
enum class Isa : unsigned char { kPortable, kSse2, kAvx2, kAvx512, kAvx512Vbmi };
inline constexpr std::array<Isa, 5> kIsas = {Isa::kPortable, Isa::kSse2, Isa::kAvx2, Isa::kAvx512, Isa::kAvx512Vbmi};

// "portable", "sse2", "avx2", "avx512", "avx512vbmi".
const char* IsaName(Isa isa);
std::optional<Isa> IsaByName(std::string_view name);

// Whether this processor (and its operating system) runs the set.
bool ProcessorRuns(Isa isa);
// The widest set this processor runs.
Isa WidestIsa();

// The widest set kernels may use now.
Isa IsaCeiling();
// Sets the ceiling, capped at what the processor runs; nullopt restores the
// one chosen at start (the environment's, else the processor's widest).
void SetIsaCeiling(std::optional<Isa> isa);

// One kernel per instruction set; `Kernel` is a function pointer or a pointer
// to a set of them.
template <class Kernel>
class KernelTable {
 public:
  struct Entry {
    Isa isa;
    Kernel kernel;
  };

  // Entries narrowest first, the first one portable. At most one per set.
  constexpr KernelTable(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) m_entries[m_count++] = e;
  }

  // The entry in use: the widest one at or below the ceiling.
  const Entry& Chosen() const {
    const Isa ceiling = IsaCeiling();
    for (std::size_t i = m_count; i-- > 1;)
      if (m_entries[i].isa <= ceiling) return m_entries[i];
    return m_entries[0];
  }
  Kernel Get() const { return Chosen().kernel; }

  // The entries this processor runs, narrowest first.
  std::vector<Entry> Available() const {
    std::vector<Entry> out;
    for (std::size_t i = 0; i < m_count; ++i)
      if (ProcessorRuns(m_entries[i].isa)) out.push_back(m_entries[i]);
    return out;
  }

 private:
  std::array<Entry, kIsas.size()> m_entries{};
  std::size_t m_count = 0;
};

}  // namespace win::detail
