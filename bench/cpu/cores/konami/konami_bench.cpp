// Emulated Konami processor clock on the checksum program (DBJNZ/DXJNZ
// loops, MUL, shifts of D, indexed and extended operands, JSR/RTS) through
// the CPU environment with plain RAM pages. The program's final BRA $ is
// replaced by a JMP to its start so that it runs without end.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/cpu_loop.h"
#include "cpu/cores/konami/konami.h"
#include "cpu/env/cpu_info.h"
#include "tests/cpu/cores/konami/checksum_program.h"

namespace {

void BM_KonamiChecksumLoop(benchmark::State& state) {
  using namespace konami_checksum;
  std::unique_ptr<uint8_t[]> ram(new uint8_t[0x10000]());
  load(ram.get(), kSeed11.seed);
  const uint8_t jump_to_start[] = {0xA8, 0x07, kStart >> 8, kStart & 0xFF};  // JMP kStart
  std::copy(std::begin(jump_to_start), std::end(jump_to_start), ram.get() + kDone);

  mirl_bench::MapRam64K(ram.get());

  const cpu_execute_fn execute = mirl_bench::StartCore(konami_info);
  const int slice = static_cast<int>(state.range(0));
  uint64_t total = 0;
  for (auto _ : state) total += static_cast<uint64_t>(execute(slice));
  if (word(ram.get(), kCopy) != kSeed11.result) {
    state.SkipWithError("the checksum program gave a wrong result");
    return;
  }
  // Emulated cycles per second of host time (1.0G/s = 1000 MHz).
  state.counters["emulated_clock"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KonamiChecksumLoop)->ArgName("slice")->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
