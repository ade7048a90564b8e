// Emulated speed of the 68000 interpreter on the checksum program (moves,
// arithmetic, shifts, BCD, branches, subroutine calls, MOVEM, multiply,
// divide and a TRAP handler) running from RAM through the CPU environment:
// emulated clocks and rounds of the program per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "tests/cpu/kit/m68000/checksum_program.h"

namespace {

using namespace m68k_test;

constexpr uint32_t kRoundsAddress = 0x2FF0;

struct Board {
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x100000, 0);
  cpu_execute_fn execute = nullptr;

  void w16(uint32_t a, uint32_t v) {
    ram[a] = static_cast<uint8_t>(v >> 8);
    ram[a + 1] = static_cast<uint8_t>(v);
  }
  void w32(uint32_t a, uint32_t v) {
    w16(a, v >> 16);
    w16(a + 2, v);
  }

  explicit Board(cpu_info_fn info) {
    cpumem_select_cpu(0);
    cpumem_set_bus24_be();
    cpumem_map_fetch(0, 0xFFFFF, ram.data());
    cpumem_map_read(0, 0xFFFFF, ram.data());
    cpumem_map_write(0, 0xFFFFF, ram.data());
    cpumem_finish_map();
    w32(0, 0x80000);
    w32(4, kProgramStart);
    w32(32 * 4, kTrapHandler);
    uint32_t a = kProgramStart;
    for (uint16_t w : kProgram) {
      w16(a, w);
      a += 2;
    }
    a = kTrapHandler;
    for (uint16_t w : kTrap) {
      w16(a, w);
      a += 2;
    }
    // The closing spin becomes a count of rounds and a BRA.W back to the
    // start, so the program runs round and round.
    w16(kSpinAddress, 0x52B8);  // ADDQ.L #1,(kRoundsAddress).W
    w16(kSpinAddress + 2, kRoundsAddress);
    w16(kSpinAddress + 4, 0x6000);
    w16(kSpinAddress + 6, (kProgramStart - (kSpinAddress + 6)) & 0xFFFF);
    w32(kSeedAddress, 0x1234);
    cpu_get_info(info, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
    cpu_get_info(info, CPU_INFO_RESET).reset();
    execute = cpu_get_info(info, CPU_INFO_EXECUTE).execute;
  }
};

void run(benchmark::State& state, cpu_info_fn info) {
  Board b(info);
  constexpr int kSlice = 20000;
  int64_t cycles = 0;
  for (auto _ : state) {
    cycles += b.execute(kSlice);
  }
  state.counters["emulated_MHz"] =
      benchmark::Counter(static_cast<double>(cycles) / 1e6, benchmark::Counter::kIsRate);
  // Rounds of the program: the interpreter's speed whatever the model's
  // instruction times.
  const auto rounds = static_cast<double>((b.ram[kRoundsAddress] << 24) | (b.ram[kRoundsAddress + 1] << 16) |
                                          (b.ram[kRoundsAddress + 2] << 8) | b.ram[kRoundsAddress + 3]);
  state.counters["rounds"] = benchmark::Counter(rounds, benchmark::Counter::kIsRate);
}

void BM_M68000ChecksumProgram(benchmark::State& state) { run(state, m68000_info); }
void BM_M68EC020ChecksumProgram(benchmark::State& state) { run(state, m68ec020_info); }

BENCHMARK(BM_M68000ChecksumProgram);
BENCHMARK(BM_M68EC020ChecksumProgram);

}  // namespace
