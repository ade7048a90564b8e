// What the processor benchmarks share: memory mapped into CPU slot 0 as a
// board maps it, a core started on it through its info function, and the
// timed loop of fixed slices whose "cycles" counter is the emulated cycles
// (or states) per second.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "tests/support/z80_ram.h"

namespace mirl_bench {

// `ram` as the whole 64 KiB of slot 0 on a 16-bit big-endian bus: fetched,
// read and written.
inline void MapRam64K(uint8_t* ram) { mirl_test::MapRam64K(ram); }

// `core` from a cleared context: init at `clock` (0: none given) with no
// configuration or acknowledge, then reset. Its execute entry.
inline cpu_execute_fn StartCore(cpu_info_fn core, int clock = 0) {
  cpu_clear_context(core);
  cpu_get_info(core, CPU_INFO_INIT).init(0, clock, nullptr, nullptr);
  cpu_get_info(core, CPU_INFO_RESET).reset();
  return cpu_get_info(core, CPU_INFO_EXECUTE).execute;
}

// The timed loop: `slice` cycles an execute call, the cycles run reported
// as the rate "cycles".
inline void RunSlices(benchmark::State& state, cpu_execute_fn execute, int slice) {
  int64_t cycles = 0;
  for (auto _ : state) cycles += execute(slice);
  state.counters["cycles"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}

}  // namespace mirl_bench
