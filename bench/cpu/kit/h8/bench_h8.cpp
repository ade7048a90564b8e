// Emulated clock rate of the H8/3002 interpreter through the CPU
// environment: the tests' checksum program (byte, word and longword
// operations, post-increment loads, absolute stores) run over and over with
// its end loop turned into a branch back to the start, on the board's
// 20-bit-page big-endian map. The "cycles" counter is emulated states per
// second (Hz).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/cpu_loop.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/h8/h8.h"
#include "tests/cpu/kit/h8/program.h"

namespace {

constexpr int kSlice = 20000;  // states per execute call, like a driver's time step

void BM_H8_3002_Checksum(benchmark::State& state) {
  std::vector<uint8_t> mem(0x10000, 0);
  h8_test::prepare_checksum(mem.data(), 1, 1);
  cpumem_select_cpu(0);
  cpumem_set_bus20_be();
  cpumem_map_fetch(0x000000, 0x00FFFF, mem.data());
  cpumem_map_read(0x000000, 0x00FFFF, mem.data());
  cpumem_map_write(0x000000, 0x00FFFF, mem.data());
  cpumem_finish_map();
  const cpu_execute_fn execute = mirl_bench::StartCore(&h8_3002_info);
  execute(h8_test::CHECKSUM_STATES);
  if (mem[0x3001] != 0x88) {
    state.SkipWithError("the program did not find its sum");
    return;
  }
  // BRA to the start instead of BRA $.
  mem[h8_test::CHECKSUM_DONE + 1] =
      static_cast<uint8_t>(h8_test::CHECKSUM_START - (h8_test::CHECKSUM_DONE + 2));
  mirl_bench::RunSlices(state, execute, kSlice);
}
BENCHMARK(BM_H8_3002_Checksum);

}  // namespace
