// Emulated clock of the PC-98 host, 80286 and V30 modes, on a loop of
// REP MOVSW (64 words), shifts and rotates by one and by CL (one on
// memory), and port writes (the beeper's port C and the 0x5F wait), with
// every access through the host's memory map and port functions and the
// host's own run loop.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "machines/hosts/pch.h"
#include "titles/driver_config.h"

namespace {

// At 1000:0000; DS 2000, ES 3000.
constexpr uint8_t kLoop[] = {
    0xB9, 0x40, 0x00,  // start: MOV CX,64
    0x31, 0xF6,        // XOR SI,SI
    0x31, 0xFF,        // XOR DI,DI
    0xFC,              // CLD
    0xF3, 0xA5,        // REP MOVSW
    0xB8, 0x34, 0x12,  // MOV AX,1234h
    0xB1, 0x03,        // MOV CL,3
    0xD3, 0xE0,        // SHL AX,CL
    0xD1, 0xC8,        // ROR AX,1
    0xD3, 0xF8,        // SAR AX,CL
    0xD1, 0x17,        // RCL WORD [BX],1
    0xC1, 0xE0, 0x05,  // SHL AX,5
    0xB0, 0x07,        // MOV AL,7
    0xE6, 0x37,        // OUT 37h,AL: beep off
    0xE6, 0x5F,        // OUT 5Fh,AL: wait
    0xEB, 0xDE,        // JMP start
};
static_assert(sizeof kLoop == 34);

class BenchPc98 : public PCH {
 public:
  explicit BenchPc98(bool v30) {
    Initialize(110);
    ssDriverConfig config;
    config.SetOption("v30", v30 ? 1 : 0);
    LoadOptions(&config);
    WriteBlock(0x10000, kLoop, sizeof kLoop);
    InstallCallbacks();
    Segment(I286_CS, 0x1000);
    Segment(I286_SS, 0x1000);
    Segment(I286_DS, 0x2000);
    Segment(I286_ES, 0x3000);
    i286_state.ip = 0;
    i286_state.sp = 0xFFF0;
  }
  static void Segment(int n, uint16_t v) {
    i286_state.sregs[n] = v;
    i286_state.bases[n] = static_cast<uint32_t>(v) << 4;
    i286_state.ea_ss_base = i286_state.ss_base;
    i286_state.ea_ds_base = i286_state.ds_base;
  }
};

void BM_Pc98HostLoop(benchmark::State& state) {
  BenchPc98 pc(state.range(0) != 0);
  const int64_t start = i286_clocks64();
  for (auto _ : state) pc.Run(0.01);  // 49152 clocks at 4.9152 MHz
  if (i286_state.cs != 0x1000 || i286_state.ip >= sizeof kLoop) {
    state.SkipWithError("the loop program left its loop");
    return;
  }
  // Emulated clocks per second of host time (1.0G/s = 1000 MHz).
  state.counters["emulated_clock"] =
      benchmark::Counter(static_cast<double>(i286_clocks64() - start), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Pc98HostLoop)->ArgNames({"v30"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
