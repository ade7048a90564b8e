// Emulated clock rate of the TLCS-90 interpreter through the CPU environment:
// the tests' checksum program ((IX+d) loads, a CALL per byte, 16-bit adds,
// DJNZ) run over and over, its end loop turned into a jump back to the
// start. The "cycles" counter is emulated states per second (the NMK004's
// TMP90840 runs 8,000,000).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/cpu_loop.h"
#include "cpu/env/cpu_info.h"
#include "cpu/kit/tlcs90/tlcs90.h"
#include "tests/cpu/kit/tlcs90/program.h"

namespace {

constexpr int kSlice = 1000;  // states per execute call (125 us at 8 MHz, a driver's time step)

void BM_T90_Checksum(benchmark::State& state) {
  std::vector<uint8_t> ram(0x10000, 0);
  const uint16_t expected = t90_test::prepare_checksum(ram.data(), 11);
  mirl_bench::MapRam64K(ram.data());
  const cpu_execute_fn execute = mirl_bench::StartCore(&tmp90840_info);
  cpu_set_int(&tmp90840_info, CPU_INFO_PC, 0x0100);
  cpu_set_int(&tmp90840_info, CPU_INFO_SP, 0xF000);
  execute(t90_test::CHECKSUM_STATES);
  if ((ram[t90_test::CHECKSUM_RESULT] | (ram[t90_test::CHECKSUM_RESULT + 1] << 8)) != expected) {
    state.SkipWithError("the program did not find its sum");
    return;
  }
  // JR 0116h becomes JP 0100h.
  ram[t90_test::CHECKSUM_DONE] = 0x1A;
  ram[t90_test::CHECKSUM_DONE + 1] = 0x00;
  ram[t90_test::CHECKSUM_DONE + 2] = 0x01;
  mirl_bench::RunSlices(state, execute, kSlice);
}
BENCHMARK(BM_T90_Checksum);

}  // namespace
