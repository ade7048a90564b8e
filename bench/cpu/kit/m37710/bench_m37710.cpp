// Emulated clock rate of the M37710 interpreter through the CPU environment:
// the tests' checksum program (M and X width switches, indexed and direct
// loads and stores, ADC, branches) run over and over, with its final loop
// turned into a branch back to the start. Bank 0 goes through handlers, as
// the boards map their on-chip registers. The "cycles" counter is emulated
// cycles per second (Hz).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/cpu_loop.h"
#include "tests/cpu/kit/m37710/harness.h"
#include "tests/cpu/kit/m37710/program.h"

namespace {

constexpr int kSlice = 20000;  // cycles per execute call, like a driver's time step

void BM_M37710_Program(benchmark::State& state) {
  m37710_test::Machine m;
  m37710_test::prepare_program(m.mem, 0);
  m.poke16(m37710_test::PROGRAM_EXPECTED, 0xFC00);
  m.mem[m37710_test::PROGRAM_DONE + 1] =
      static_cast<uint8_t>(m37710_test::PROGRAM_START - (m37710_test::PROGRAM_DONE + 2));  // BRA start
  const cpu_execute_fn execute = cpu_get_info(m37710_info, CPU_INFO_EXECUTE).execute;
  execute(200000);  // more than one pass: the program has checked its sum
  if (m.mem[m37710_test::PROGRAM_VERDICT] != 0x01) {
    state.SkipWithError("the program failed its check");
    return;
  }
  mirl_bench::RunSlices(state, execute, kSlice);
}
BENCHMARK(BM_M37710_Program);

}  // namespace
