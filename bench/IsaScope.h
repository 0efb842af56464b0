#pragma once
// Runs one benchmark at an instruction-set ceiling (see platform/base/Cpu.h):
// an empty name keeps the default; a set this processor lacks skips the
// benchmark. The default ceiling is restored afterwards.
#include <benchmark/benchmark.h>

#include "platform/base/Cpu.h"

class IsaScope {
 public:
  IsaScope(benchmark::State& state, const char* name) {
    if (!*name) return;
    const std::optional<win::detail::Isa> isa = win::detail::IsaByName(name);
    if (!isa || !win::detail::ProcessorRuns(*isa)) {
      state.SkipWithError("instruction set not available");
      m_ok = false;
      return;
    }
    win::detail::SetIsaCeiling(*isa);
  }
  ~IsaScope() { win::detail::SetIsaCeiling(std::nullopt); }
  IsaScope(const IsaScope&) = delete;
  IsaScope& operator=(const IsaScope&) = delete;

  bool Ok() const { return m_ok; }

 private:
  bool m_ok = true;
};
