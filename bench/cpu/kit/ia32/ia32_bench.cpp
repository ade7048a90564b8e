// Emulated 80386 clock on a real-mode loop program (memory operands through
// [BX+SI], 16- and 32-bit register ALU, a 32-bit multiply, a call and
// return, LOOP, a far jump back to the start) over a flat 1 MB RAM host,
// with the host's byte callbacks only (the glue composes wide accesses)
// and with all six memory entries.
#include <benchmark/benchmark.h>

#include "bench/support/flat_ram.h"
#include "cpu/kit/ia32/ia32.h"

namespace {

// At 1000:0000, data in DS 3000.
constexpr uint8_t kLoop[] = {
    0xB9, 0x00, 0x01,              // start: MOV CX,256
    0x31, 0xF6,                    // XOR SI,SI
    0x03, 0x00,                    // loop: ADD AX,[BX+SI]
    0x66, 0x31, 0xC2,              // XOR EDX,EAX
    0x66, 0x0F, 0xAF, 0xD0,        // IMUL EDX,EAX
    0x46, 0x46,                    // INC SI; INC SI
    0x83, 0xE6, 0x3E,              // AND SI,3Eh
    0xE8, 0x07, 0x00,              // CALL mix
    0xE2, 0xED,                    // LOOP loop
    0xEA, 0x00, 0x00, 0x00, 0x10,  // JMP 1000:0000
    0x66, 0x89, 0x10,              // mix: MOV [BX+SI],EDX
    0x40,                          // INC AX
    0xC3,                          // RET
};

void BM_IA32Loop(benchmark::State& state) {
  const auto memory = bench_ram::make(0x10000, kLoop, sizeof kLoop);
  ia32_initialize();
  ia32_reset();
  IA32HostCallbacks host{};
  host.read8 = bench_ram::read8;
  host.write8 = bench_ram::write8;
  if (state.range(0)) {
    host.read16 = bench_ram::read16;
    host.read32 = bench_ram::read32;
    host.write16 = bench_ram::write16;
    host.write32 = bench_ram::write32;
  }
  ia32_set_host_callbacks(&host);
  ia32_state.cs = 0x1000;
  ia32_state.seg[IA32_CS].base = 0x10000;
  ia32_state.eip = 0;
  ia32_state.ds = 0x3000;
  ia32_state.seg[IA32_DS].base = 0x30000;
  ia32_state.ss = 0x2000;
  ia32_state.seg[IA32_SS].base = 0x20000;
  ia32_state.esp = 0x1000;
  const int32_t slice = static_cast<int32_t>(state.range(1));
  uint64_t total = 0;
  for (auto _ : state) total += static_cast<uint64_t>(ia32_execute(slice));
  // The program stays in its loop: CS:IP inside it, SP at most one call deep.
  if (ia32_state.cs != 0x1000 || ia32_state.eip >= sizeof kLoop ||
      (ia32_state.esp != 0x1000 && ia32_state.esp != 0x0FFE)) {
    state.SkipWithError("the loop program left its loop");
    return;
  }
  // Emulated clocks per second of host time (1.0G/s = 1000 MHz).
  state.counters["emulated_clock"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IA32Loop)
    ->ArgNames({"wide_callbacks", "slice"})
    ->Args({0, 100'000})
    ->Args({1, 100'000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
