// Emulated 80286 clock on a loop program (memory operands through [BX+SI],
// register ALU, a call and return, LOOP, a far jump back to the start)
// over a flat 1 MB RAM host, with the host's byte callbacks only (the
// core composes word accesses) and with word callbacks as well.
#include <benchmark/benchmark.h>

#include "bench/support/flat_ram.h"
#include "machines/cpu286/i286.h"

namespace {

// At 1000:0000, data in DS 3000.
constexpr uint8_t kLoop[] = {
    0xB9, 0x00, 0x01,              // start: MOV CX,256
    0x31, 0xF6,                    // XOR SI,SI
    0x03, 0x00,                    // loop: ADD AX,[BX+SI]
    0x31, 0xC2,                    // XOR DX,AX
    0x46, 0x46,                    // INC SI; INC SI
    0x83, 0xE6, 0x3E,              // AND SI,0x3E
    0xE8, 0x07, 0x00,              // CALL mix
    0xE2, 0xF2,                    // LOOP loop
    0xEA, 0x00, 0x00, 0x00, 0x10,  // JMP 1000:0000
    0x89, 0x10,                    // mix: MOV [BX+SI],DX
    0x40,                          // INC AX
    0xC3,                          // RET
};

void BM_I286Loop(benchmark::State& state) {
  const auto memory = bench_ram::make(0x10000, kLoop, sizeof kLoop);
  i286_initialize();
  i286_reset();
  I286HostCallbacks host{};
  host.read8 = bench_ram::read8;
  host.write8 = bench_ram::write8;
  if (state.range(0)) {
    host.read16 = bench_ram::read16;
    host.write16 = bench_ram::write16;
  }
  i286_set_host_callbacks(&host);
  i286_state.cs = 0x1000;
  i286_state.cs_base = 0x10000;
  i286_state.ip = 0;
  i286_state.ds = 0x3000;
  i286_state.ds_base = i286_state.ea_ds_base = 0x30000;
  i286_state.ss = 0x2000;
  i286_state.ss_base = i286_state.ea_ss_base = 0x20000;
  i286_state.sp = 0x1000;
  const int32_t slice = static_cast<int32_t>(state.range(1));
  uint64_t total = 0;
  for (auto _ : state) total += static_cast<uint64_t>(i286_execute(slice));
  // The program stays in its loop: CS:IP inside it, SP at most one call deep.
  if (i286_state.cs != 0x1000 || i286_state.ip >= sizeof kLoop || (i286_state.sp != 0x1000 && i286_state.sp != 0x0FFE)) {
    state.SkipWithError("the loop program left its loop");
    return;
  }
  // Emulated clocks per second of host time (1.0G/s = 1000 MHz).
  state.counters["emulated_clock"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_I286Loop)
    ->ArgNames({"word_callbacks", "slice"})
    ->Args({0, 100'000})
    ->Args({1, 100'000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
