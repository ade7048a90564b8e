// Emulated clock rate of the MN10200 interpreter through the CPU
// environment: the tests' checksum program (16- and 24-bit operations,
// indirect loads, displacement stores) run over and over with its end loop
// turned into a branch back to the start, on the board's 24-bit
// little-endian map. The "cycles" counter is emulated cycles per second (Hz).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/cpu_loop.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/mn10200/mn10200.h"
#include "tests/cpu/kit/mn10200/program.h"

namespace {

constexpr int kSlice = 20000;  // cycles per execute call, like a driver's time step

void BM_MN10200_Checksum(benchmark::State& state) {
  std::vector<uint8_t> code(0x10000, 0), ram(0x10000, 0);
  mn10200_test::prepare_checksum(code.data(), ram.data(), 0x8000, 1);
  cpumem_select_cpu(0);
  cpumem_set_bus24_le();
  cpumem_map_fetch(0x080000, 0x08FFFF, code.data());
  cpumem_map_read(0x080000, 0x08FFFF, code.data());
  cpumem_map_read(0x400000, 0x40FFFF, ram.data());
  cpumem_map_write(0x400000, 0x40FFFF, ram.data());
  cpumem_finish_map();
  const cpu_execute_fn execute = mirl_bench::StartCore(&mn10200_info, 12500000);
  execute(mn10200_test::CHECKSUM_CYCLES);
  if (ram[0x40] != 0x78) {
    state.SkipWithError("the program did not find its sum");
    return;
  }
  // BRA to the start instead of BRA $.
  code[mn10200_test::CHECKSUM_DONE + 1 - 0x080000] =
      static_cast<uint8_t>(mn10200_test::CHECKSUM_START - (mn10200_test::CHECKSUM_DONE + 2));
  mirl_bench::RunSlices(state, execute, kSlice);
}
BENCHMARK(BM_MN10200_Checksum);

}  // namespace
