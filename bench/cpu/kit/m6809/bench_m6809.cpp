// Emulated clock rate of the 6809/HD6309 interpreter through the CPU
// environment: the tests' self-checking program (immediate, extended and
// indexed loads, pushes and pulls, MUL, LEA, a subroutine, branches) run
// over and over, with the end loop turned into a branch back to the start.
// The "cycles" counter is emulated cycles per second (Hz).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/cpu_loop.h"
#include "cpu/env/cpu_info.h"
#include "cpu/kit/m6809/m6809.h"
#include "tests/cpu/kit/m6809/program.h"

namespace {

constexpr int kSlice = 20000;  // cycles per execute call, like a driver's time step

void run_program(benchmark::State& state, cpu_info_fn core, bool native) {
  std::vector<uint8_t> ram(0x10000, 0);
  m6809_test::prepare_program(ram.data(), 5);
  ram[m6809_test::PROGRAM_DONE] = 0x20;  // BRA $2000
  ram[m6809_test::PROGRAM_DONE + 1] = static_cast<uint8_t>(m6809_test::PROGRAM_START - (m6809_test::PROGRAM_DONE + 2));
  mirl_bench::MapRam64K(ram.data());
  const cpu_execute_fn execute = mirl_bench::StartCore(core);
  if (native) cpu_set_int(core, CPU_INFO_REGISTER + HD6309_MD, 1);
  execute(200000);  // more than one pass: the program has checked its sum
  if (ram[m6809_test::PROGRAM_RESULT] != 0x01) {
    state.SkipWithError("the program failed its check");
    return;
  }
  mirl_bench::RunSlices(state, execute, kSlice);
}

void BM_M6809_Program(benchmark::State& state) { run_program(state, &m6809_info, false); }
BENCHMARK(BM_M6809_Program);

void BM_HD6309_ProgramNative(benchmark::State& state) { run_program(state, &hd6309_info, true); }
BENCHMARK(BM_HD6309_ProgramNative);

}  // namespace
