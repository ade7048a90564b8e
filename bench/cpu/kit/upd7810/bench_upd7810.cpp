// Emulated clock rate of the uPD7810 interpreter through the CPU environment:
// the tests' checksum program (LDAX (HL+), register-page ADD/ADC, DCR's
// skip, JR) run over and over, its end loop turned into a jump back to the
// start. The "cycles" counter is emulated states per second (a Metro sound
// board's uPD7810 runs 12,000,000).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/cpu_loop.h"
#include "cpu/env/cpu_info.h"
#include "cpu/kit/upd7810/upd7810.h"
#include "tests/cpu/kit/upd7810/program.h"

namespace {

constexpr int kSlice = 1500;  // states per execute call (125 us at 12 MHz)

void BM_Upd7810_Checksum(benchmark::State& state) {
  std::vector<uint8_t> ram(0x10000, 0);
  const uint16_t expected = upd7810_test::prepare_checksum(ram.data(), 13);
  mirl_bench::MapRam64K(ram.data());
  const cpu_execute_fn execute = mirl_bench::StartCore(&upd7810_info);
  cpu_set_int(&upd7810_info, CPU_INFO_PC, 0x0100);
  execute(upd7810_test::kChecksumStates);
  if ((ram[0x3000] | (ram[0x3001] << 8)) != expected) {
    state.SkipWithError("the program did not find its sum");
    return;
  }
  ram[upd7810_test::kChecksumDone] = 0x54;  // JMP 0100h
  ram[upd7810_test::kChecksumDone + 1] = 0x00;
  ram[upd7810_test::kChecksumDone + 2] = 0x01;
  mirl_bench::RunSlices(state, execute, kSlice);
}
BENCHMARK(BM_Upd7810_Checksum);

}  // namespace
