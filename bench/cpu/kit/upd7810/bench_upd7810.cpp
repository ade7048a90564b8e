// Emulated clock rate of the uPD7810 interpreter through the CPU environment:
// the tests' checksum program (LDAX (HL+), register-page ADD/ADC, DCR's
// skip, JR) run over and over, its end loop turned into a jump back to the
// start. The "cycles" counter is emulated states per second (a Metro sound
// board's uPD7810 runs 12,000,000).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/upd7810/upd7810.h"
#include "tests/cpu/kit/upd7810/program.h"

namespace {

constexpr int kSlice = 1500;  // states per execute call (125 us at 12 MHz)

void BM_Upd7810_Checksum(benchmark::State& state) {
  std::vector<uint8_t> ram(0x10000, 0);
  const uint16_t expected = upd7810_test::prepare_checksum(ram.data(), 13);
  cpumem_select_cpu(0);
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, ram.data());
  cpumem_map_read(0x0000, 0xFFFF, ram.data());
  cpumem_map_write(0x0000, 0xFFFF, ram.data());
  cpumem_finish_map();
  cpu_clear_context(&upd7810_info);
  cpu_get_info(&upd7810_info, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
  cpu_get_info(&upd7810_info, CPU_INFO_RESET).reset();
  cpu_set_int(&upd7810_info, CPU_INFO_PC, 0x0100);
  const cpu_execute_fn execute = cpu_get_info(&upd7810_info, CPU_INFO_EXECUTE).execute;
  execute(upd7810_test::kChecksumStates);
  if ((ram[0x3000] | (ram[0x3001] << 8)) != expected) {
    state.SkipWithError("the program did not find its sum");
    return;
  }
  ram[upd7810_test::kChecksumDone] = 0x54;  // JMP 0100h
  ram[upd7810_test::kChecksumDone + 1] = 0x00;
  ram[upd7810_test::kChecksumDone + 2] = 0x01;
  int64_t cycles = 0;
  for (auto _ : state) cycles += execute(kSlice);
  state.counters["cycles"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Upd7810_Checksum);

}  // namespace
