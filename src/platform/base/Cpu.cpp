/*
 * Finds the widest instruction set the processor runs and keeps the ceiling that limits kernel
 * choice. Detection feeds the start ceiling, which VORLANE_ISA may lower, and that in turn
 * initialises the atomic ceiling. Each of the three is a function-local static made on first use,
 * so they are ready in the right order even when called during another file's static
 * initialisation.
 */
#include "platform/base/Cpu.h"

#include <cstdio>
#include <cstdlib>

namespace win::detail {

namespace {

// Whether the processor has the features a set adds to the one before it.
bool HasOwnFeatures(Isa isa) {
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's own check also asks the operating system whether it saves
  // the wider registers.
  __builtin_cpu_init();
  switch (isa) {
    case Isa::kPortable: return true;
    case Isa::kSse2: return __builtin_cpu_supports("sse2");
    case Isa::kAvx2: return __builtin_cpu_supports("avx2");
    case Isa::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl");
    case Isa::kAvx512Vbmi: return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
  }
  return false;
#else
  return isa == Isa::kPortable;
#endif
}

Isa FindWidest() {
  Isa widest = Isa::kPortable;
  // Stops at the first missing set, because comparing Isa values assumes that each set includes
  // those before it.
  for (Isa isa : kIsas) {
    if (!HasOwnFeatures(isa)) break;
    widest = isa;
  }
  return widest;
}

Isa ReadStartCeiling() {
  const Isa widest = WidestIsa();
  const char* text = std::getenv("VORLANE_ISA");
  if (!text || !*text) return widest;
  const std::optional<Isa> named = IsaByName(text);
  if (!named) {
    std::fprintf(stderr, "VORLANE_ISA: no instruction set is called \"%s\"; using %s\n", text, IsaName(widest));
    return widest;
  }
  // Naming avx512 on a processor that stops at AVX2 gives kAvx2.
  return *named < widest ? *named : widest;
}

Isa StartCeiling() {
  static const Isa start = ReadStartCeiling();
  return start;
}

std::atomic<Isa>& Ceiling() {
  static std::atomic<Isa> ceiling{StartCeiling()};
  return ceiling;
}

}  // namespace

const char* IsaName(Isa isa) {
  switch (isa) {
    case Isa::kPortable: return "portable";
    case Isa::kSse2: return "sse2";
    case Isa::kAvx2: return "avx2";
    case Isa::kAvx512: return "avx512";
    case Isa::kAvx512Vbmi: return "avx512vbmi";
  }
  return "?";
}

std::optional<Isa> IsaByName(std::string_view name) {
  for (Isa isa : kIsas)
    if (name == IsaName(isa)) return isa;
  return std::nullopt;
}

Isa WidestIsa() {
  static const Isa widest = FindWidest();
  return widest;
}

bool ProcessorRuns(Isa isa) { return isa <= WidestIsa(); }

// Relaxed order is enough because the value stands alone and publishes no other data.
Isa IsaCeiling() { return Ceiling().load(std::memory_order_relaxed); }

void SetIsaCeiling(std::optional<Isa> isa) {
  const Isa widest = WidestIsa();
  // An empty argument returns to the start ceiling, which still honours the environment, not to
  // the widest set.
  Ceiling().store(!isa ? StartCeiling() : *isa < widest ? *isa : widest, std::memory_order_relaxed);
}

}  // namespace win::detail
