// Emulated Z80 clock running ZEXDOC's instruction mix through the CPU
// environment (plain RAM pages, BDOS calls through a port handler).
#include <benchmark/benchmark.h>

#include <memory>

#include "cpu/kit/z80/z80.h"
#include "tests/support/zex_machine.h"

namespace {

void BM_Z80Zexdoc(benchmark::State& state) {
  auto m = std::make_unique<zex::machine>(zex::processor{z80_info, Z80_BC, Z80_DE});
  if (!m->load("zexdoc.com")) {
    state.SkipWithError("zexdoc.com not found");
    return;
  }
  const uint64_t slice = static_cast<uint64_t>(state.range(0));
  uint64_t total = 0;
  for (auto _ : state) {
    if (m->done()) m->load("zexdoc.com");
    total += m->run_for(slice);
  }
  // Emulated Z80 cycles per second of host time (1.0G/s = 1000 MHz).
  state.counters["emulated_clock"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z80Zexdoc)->Arg(100'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
