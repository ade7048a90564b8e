// Emulated clock rate of the 8085 interpreter through the CPU environment on
// the instruction mix of SuperSoft's CPU test (its instruction sequences,
// its timing loops and its table walks), run under the tests' small CP/M and
// started again whenever it warm-boots. The "cycles" counter is emulated
// T-states per second (a board's 8085A at 3.072 MHz runs 3,072,000).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "tests/cpu/kit/i8085/cpm_machine.h"

namespace {

void BM_I8085_CpuTest(benchmark::State& state) {
  auto m = std::make_unique<i8085_test::CpmMachine>();
  if (!m->load("CPUTEST.COM")) {
    state.SkipWithError("CPUTEST.COM is missing from the test data");
    return;
  }
  int64_t cycles = 0;
  for (auto _ : state) {
    const uint64_t before = m->cycles();
    if (m->run(before + 1'000'000)) {
      m->load("CPUTEST.COM");
      continue;
    }
    cycles += static_cast<int64_t>(m->cycles() - before);
  }
  state.counters["cycles"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_I8085_CpuTest);

}  // namespace
