// Emulated clock rate of the V30 and V25 interpreters through the CPU
// environment: the tests' checksum program (LDM, MULU, ADD/ADDC, DBNZ,
// branches, shifts, direct loads and stores) run over and over, with the
// final loop turned into a branch back to the start. The "cycles" counter is
// emulated cycles per second (Hz).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/cpu_loop.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/v30/v30.h"
#include "tests/cpu/kit/v30/program.h"

namespace {

constexpr int kSlice = 20000;  // cycles per execute call, like a driver's time step
constexpr uint32_t kCode = 0x00400;

void run_program(benchmark::State& state, cpu_info_fn core) {
  std::vector<uint8_t> ram(0x100000, 0);
  v30_test::prepare_program(ram.data(), kCode, 0);
  ram[v30_test::PROGRAM_EXPECTED] = 0x17;
  ram[v30_test::PROGRAM_EXPECTED + 1] = 0xA0;
  ram[kCode + v30_test::PROGRAM_DONE + 1] = static_cast<uint8_t>(-(v30_test::PROGRAM_DONE + 2));  // BR start
  cpumem_select_cpu(0);
  cpumem_set_bus20_le();
  cpumem_map_fetch(0x00000, 0xFFFFF, ram.data());
  cpumem_map_read(0x00000, 0xFFFFF, ram.data());
  cpumem_map_write(0x00000, 0xFFFFF, ram.data());
  cpumem_finish_map();
  const cpu_execute_fn execute = mirl_bench::StartCore(core);
  cpu_set_int(core, CPU_INFO_REGISTER + V30_PS, kCode >> 4);
  cpu_set_int(core, CPU_INFO_REGISTER + V30_PC, 0);
  cpu_set_int(core, CPU_INFO_REGISTER + V30_SP, 0x8000);
  execute(200000);  // more than one pass: the program has checked its sum
  if (ram[v30_test::PROGRAM_VERDICT] != 0x01) {
    state.SkipWithError("the program failed its check");
    return;
  }
  mirl_bench::RunSlices(state, execute, kSlice);
}

void BM_V30_Program(benchmark::State& state) { run_program(state, &v30_info); }
BENCHMARK(BM_V30_Program);

void BM_V25_Program(benchmark::State& state) { run_program(state, &v25_info); }
BENCHMARK(BM_V25_Program);

}  // namespace
