// Emulated clock rate of the 8039 interpreter through the CPU environment:
// the tests' checksum program (MOVP3 table reads, a CALL per byte, DJNZ
// loops, register banks) run over and over, with the end loop turned into a
// jump back to the start. The "cycles" counter is emulated machine cycles
// per second (a board's 8039 at 6 MHz runs 400,000 of them a second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/cpu_loop.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/i8039/i8039.h"
#include "tests/cpu/kit/i8039/program.h"

namespace {

constexpr int kSlice = 2000;  // machine cycles per execute call, like a driver's time step

void BM_I8039_Checksum(benchmark::State& state) {
  std::vector<uint8_t> rom(0x1000, 0);
  const uint16_t expected = i8039_test::prepare_checksum(rom.data(), 5);
  rom[i8039_test::CHECKSUM_DONE + 1] = 0x10;  // JMP 010h: start over
  cpumem_select_cpu(0);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x000, 0xFFF, rom.data());
  cpumem_map_read(0x000, 0xFFF, rom.data());
  cpumem_finish_map();
  const cpu_execute_fn execute = mirl_bench::StartCore(&i8039_info);
  execute(i8039_test::CHECKSUM_CYCLES);
  i8039_context c;
  cpu_get_info(&i8039_info, CPU_INFO_GET_CONTEXT).get_context(&c);
  if ((c.ram[i8039_test::CHECKSUM_SUM] | (c.ram[i8039_test::CHECKSUM_SUM + 1] << 8)) != expected) {
    state.SkipWithError("the program did not find its sum");
    return;
  }
  mirl_bench::RunSlices(state, execute, kSlice);
}
BENCHMARK(BM_I8039_Checksum);

}  // namespace
