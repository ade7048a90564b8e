// Emulated clock rate of the 6502-family interpreters through the CPU
// environment. The 6502 and 65C02 run the public functional test programs
// (a broad instruction mix); the HuC6280 runs a loop of loads, ALU ops,
// indexed stores and a short block transfer in high-speed mode.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/bench_run.h"
#include "bench/support/cpu_loop.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/h6280/h6280.h"
#include "cpu/kit/m6502/m6502.h"

namespace {

constexpr int kSlice = 100000;  // cycles per execute call, like a driver's time step

std::vector<uint8_t> load_image(const char* name) {
  std::ifstream in(std::string(MIRL_TESTDATA_DIR) + "/cpu/6502/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void run_6502(benchmark::State& state, cpu_info_fn core, const char* file) {
  const std::vector<uint8_t> image = load_image(file);
  if (image.size() != 0x10000) {
    mirl_bench::SkipForMissingTestData(state, (std::string("cpu/6502/") + file).c_str());
    return;
  }
  std::vector<uint8_t> ram = image;
  cpumem_select_cpu(0);
  cpumem_set_bus16_le();
  cpumem_map_fetch(0x0000, 0xFFFF, ram.data());
  cpumem_map_read(0x0000, 0xFFFF, ram.data());
  cpumem_map_write(0x0000, 0xFFFF, ram.data());
  cpumem_finish_map();
  cpu_get_info(core, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
  const cpu_execute_fn execute = cpu_get_info(core, CPU_INFO_EXECUTE).execute;
  const cpu_set_info_fn set_info = cpu_get_info(core, CPU_INFO_SET_INFO).set_info;
  auto restart = [&] {
    ram = image;
    cpu_get_info(core, CPU_INFO_RESET).reset();
    cpu_info_value pc{};
    pc.i = 0x0400;
    set_info(CPU_INFO_PC, &pc);
  };
  restart();
  int64_t cycles = 0;
  for (auto _ : state) {
    cycles += execute(kSlice);
    // Stay inside the test body rather than its final trap loop.
    if (cpu_get_int(core, CPU_INFO_PC) == cpu_get_int(core, CPU_INFO_PREV_PC)) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
  }
  state.counters["cycles"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}

void BM_M6502_FunctionalTest(benchmark::State& state) {
  run_6502(state, &m6502_info, "6502_functional_test.bin");
}
BENCHMARK(BM_M6502_FunctionalTest);

void BM_M65C02_ExtendedTest(benchmark::State& state) {
  run_6502(state, &m65c02_info, "65C02_extended_opcodes_test.bin");
}
BENCHMARK(BM_M65C02_ExtendedTest);

void BM_H6280_Loop(benchmark::State& state) {
  std::vector<uint8_t> rom(0x100000, 0);
  std::vector<uint8_t> ram(0x2000, 0);
  for (size_t i = 0; i < 0x2000; ++i) rom[0x2000 + i] = static_cast<uint8_t>(i * 7);
  const uint8_t code[] = {
      0xA9, 0xFF, 0x53, 0x01,  // MPR0 = I/O
      0xA9, 0xF8, 0x53, 0x02,  // MPR1 = RAM
      0xA9, 0x01, 0x53, 0x04,  // MPR2 = physical page 1 (table)
      0xD4,                    // CSH
      0xA2, 0x00,              // loop: LDX #0
      0xBD, 0x00, 0x40,        //   inner: LDA $4000,X
      0x65, 0x10,              //   ADC $10
      0x95, 0x20,              //   STA $20,X
      0x49, 0x5A,              //   EOR #$5A
      0x0A,                    //   ASL A
      0xE6, 0x11,              //   INC $11
      0xCA,                    //   DEX
      0xD0, 0xF1,              //   BNE inner
      0x73, 0x00, 0x40, 0x00, 0x22, 0x20, 0x00,  // TII $4000, $2200, #32
      0x4C, 0x0D, 0xF0,        // JMP loop
  };
  for (size_t i = 0; i < sizeof code; ++i) rom[0x1000 + i] = code[i];
  rom[0x1FFE] = 0x00;
  rom[0x1FFF] = 0xF0;
  cpumem_select_cpu(0);
  cpumem_set_bus21_be();
  cpumem_map_fetch(0x000000, 0x0FFFFF, rom.data());
  cpumem_map_read(0x000000, 0x0FFFFF, rom.data());
  cpumem_map_fetch(0x1F0000, 0x1F1FFF, ram.data());
  cpumem_map_read(0x1F0000, 0x1F1FFF, ram.data());
  cpumem_map_write(0x1F0000, 0x1F1FFF, ram.data());
  cpumem_finish_map();
  cpu_get_info(&h6280_info, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
  cpu_get_info(&h6280_info, CPU_INFO_RESET).reset();
  const cpu_execute_fn execute = cpu_get_info(&h6280_info, CPU_INFO_EXECUTE).execute;
  mirl_bench::RunSlices(state, execute, kSlice);
}
BENCHMARK(BM_H6280_Loop);

}  // namespace
