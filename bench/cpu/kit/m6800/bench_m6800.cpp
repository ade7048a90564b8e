// Emulated clock rate of the 6800-family interpreter through the CPU
// environment: the tests' checksum program (indexed and extended loads and
// stores, BSR/RTS, pushes and pulls, branches) run over and over on each
// variant, with the end loop turned into a branch back to the start. The
// HD63701 run also maps the on-chip registers the way boards do. The
// "cycles" counter is emulated cycles per second (Hz).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/cpu_loop.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6800/m6800.h"
#include "tests/cpu/kit/m6800/program.h"

namespace {

constexpr int kSlice = 20000;  // cycles per execute call, like a driver's time step

void run_checksum(benchmark::State& state, cpu_info_fn core, int timing, bool onchip) {
  std::vector<uint8_t> ram(0x10000, 0);
  const uint16_t expected = m6800_test::prepare_checksum(ram.data(), 5);
  // BRA $1000 at the end: the program starts over.
  ram[m6800_test::CHECKSUM_DONE + 1] =
      static_cast<uint8_t>(m6800_test::CHECKSUM_START - (m6800_test::CHECKSUM_DONE + 2));
  cpumem_select_cpu(0);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, ram.data());
  cpumem_map_read(0x0000, 0xFFFF, ram.data());
  cpumem_map_write(0x0000, 0xFFFF, ram.data());
  if (onchip) {
    cpumem_install_read(0x0000, 0x001F, &m6803_internal_registers_r);
    cpumem_install_write(0x0000, 0x001F, &m6803_internal_registers_w);
  }
  cpumem_finish_map();
  const cpu_execute_fn execute = mirl_bench::StartCore(core);
  execute(m6800_test::CHECKSUM_CYCLES[timing]);  // exactly to the end loop
  if (((ram[m6800_test::CHECKSUM_SUM] << 8) | ram[m6800_test::CHECKSUM_SUM + 1]) != expected) {
    state.SkipWithError("the program did not find its sum");
    return;
  }
  mirl_bench::RunSlices(state, execute, kSlice);
}

void BM_M6800_Checksum(benchmark::State& state) { run_checksum(state, &m6800_info, 0, false); }
BENCHMARK(BM_M6800_Checksum);

void BM_M6803_Checksum(benchmark::State& state) { run_checksum(state, &m6803_info, 1, false); }
BENCHMARK(BM_M6803_Checksum);

void BM_HD63701_ChecksumWithOnChipRegisters(benchmark::State& state) { run_checksum(state, &hd63701_info, 2, true); }
BENCHMARK(BM_HD63701_ChecksumWithOnChipRegisters);

}  // namespace
