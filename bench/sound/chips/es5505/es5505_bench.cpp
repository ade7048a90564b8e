// Output frames per second of the ES5505 with all 32 voices playing looped
// samples on its four output pairs while the ES5510 runs a full program of
// 160 instructions (multiply-accumulates, ALU operations and delay-memory
// traffic, END in the last word) once per chip sample.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "dsp/es5510/es5510.h"
#include "sound/chips/es5505.h"

namespace {

constexpr uint32_t kClock = 15238095;  // 30.476 MHz / 2, as on the F3 boards

void LoadProgram(ES5510& dsp) {
  using namespace es5510;
  dsp.Reset();
  // 64 K words of delay ring.
  dsp.WriteRegister(ES5510::kDil, 0x0F);
  dsp.WriteRegister(ES5510::kDlength, 0xFFFF0);
  for (int i = 0; i < 159; ++i) {
    const uint8_t r = uint8_t(i % 64);
    const uint8_t ser = uint8_t(ES5510::kSer0R + i % 6);
    uint64_t w;
    switch (i % 4) {
      case 0: w = word(r, ser, uint8_t(r + 64), uint8_t(r + 64), ADD, 3, false, true, 0); break;
      case 1: w = word(uint8_t(r + 1), r, ser, uint8_t(r + 128), SUB, 2, false, true, 1); break;
      case 2: w = word(r, uint8_t(r + 2), ES5510::kMacH, uint8_t(r + 64), MOV, 9, false, false, 2); break;
      default: w = word(uint8_t(r + 3), r, uint8_t(r + 1), ES5510::kSer0R + 6 + (i & 1), ASR, 5, true, true, 5); break;
    }
    dsp.InstructionMemory[i] = w;
    dsp.GeneralRegisters[i] = uint32_t(i * 0x3F1) & 0xFFFF0;
  }
  dsp.InstructionMemory[159] = word(255, 255, 255, 255, END);
  for (int r = 0; r < 64; ++r) dsp.GeneralRegisters[r] |= 0x100000;
}

void BM_ES5505WithES5510(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  const std::vector<uint8_t> bytes = chipbench::RandomBytes(0x100000);
  auto dsp = std::make_unique<ES5510>();
  LoadProgram(*dsp);
  ssES5505 chip;
  chip.Init(kClock, 44100, bytes.data(), uint32_t(bytes.size()), dsp.get());
  for (int v = 0; v < 32; ++v) {
    chip.Write(15 * 2, uint16_t(v));                          // page
    chip.Write(1 * 2, uint16_t(0x300 + 37 * v));              // step
    chip.Write(2 * 2, uint16_t(v));                           // start
    chip.Write(4 * 2, uint16_t(v + 1));                       // end
    chip.Write(6 * 2, 0xC000);
    chip.Write(7 * 2, 0xF000);
    chip.Write(8 * 2, 0xC000);
    chip.Write(9 * 2, 0xA000);
    chip.Write(0 * 2, uint16_t(0x0008 | (v & 3) << 8 | (v & 3) << 10));  // loop, pair, filter mode
  }
  chipbench::RenderSlices(state, chip);
}
BENCHMARK(BM_ES5505WithES5510);

}  // namespace
