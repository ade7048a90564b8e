// Emulated Z180 clock on the checksum loop (table walk, ALU, rotates,
// CALL/RET, PUSH/POP, then the prefixed half: LDIR/LDDR, an IX/IY table
// walk with indexed rotates, a BIT/SET loop, SBC HL and MLT; no busy-loop
// skip applies) through the CPU environment: plain RAM pages in a flat
// 16-bit map, and in a 21-bit map with the bank area moved.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "cpu/cores/z180/z180.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "tests/cpu/cores/z180/checksum_program.h"

namespace {

void BM_Z180ChecksumLoop(benchmark::State& state) {
  const bool banked = state.range(0) != 0;
  std::unique_ptr<uint8_t[]> ram(new uint8_t[0x10000]());
  const auto program = z180_checksum::image(true);
  std::copy(program.begin(), program.end(), ram.get());
  const uint32_t base = banked ? 0x80000 : 0;

  cpumem_select_cpu(0);
  if (banked) cpumem_set_bus21_be();
  else cpumem_set_bus16_le();
  cpumem_map_fetch(base, base + 0xFFFF, ram.get());
  cpumem_map_read(base, base + 0xFFFF, ram.get());
  cpumem_map_write(base, base + 0xFFFF, ram.get());
  cpumem_finish_map();

  cpu_get_info(z180_info, CPU_INFO_RESET).reset();
  // Pages 0 to 14 in the bank area at 80000h; page 15 (the stack top) too
  // through CBR, so every access lands in the one block.
  if (banked) {
    cpu_set_int(z180_info, CPU_INFO_REGISTER + Z180_IO + Z180_BBR, 0x80);
    cpu_set_int(z180_info, CPU_INFO_REGISTER + Z180_IO + Z180_CBR, 0x80);
  }
  const cpu_execute_fn execute = cpu_get_info(z180_info, CPU_INFO_EXECUTE).execute;
  const int slice = static_cast<int>(state.range(1));
  uint64_t total = 0;
  for (auto _ : state) total += static_cast<uint64_t>(execute(slice));
  using namespace z180_checksum;
  // The results that each pass rewrites with the same value (the count, the
  // reversed fold and the first copy are rebuilt from scratch every pass).
  const bool right = ram[kResult] == kFold && ram[kResult + 1] == (kSum & 0xFF) && ram[kResult + 2] == (kSum >> 8) &&
                     ram[kDiffAt] == (kDifference & 0xFF) && ram[kDiffAt + 2] == (kProduct & 0xFF) &&
                     std::equal(kRotated.begin(), kRotated.end(), ram.get() + kRotatedAt + 0x10);
  if (!right) {
    state.SkipWithError("the checksum loop gave a wrong result");
    return;
  }
  // Emulated cycles per second of host time (1.0G/s = 1000 MHz).
  state.counters["emulated_clock"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Z180ChecksumLoop)
    ->ArgNames({"banked", "slice"})
    ->Args({0, 100'000})
    ->Args({1, 100'000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
