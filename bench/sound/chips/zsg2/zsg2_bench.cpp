// Output frames per second of the ZSG-2 at 44,100 Hz from a 25.4 MHz clock
// (chip rate 33,072 Hz) with all 48 voices looping over compressed blocks
// into the four sends.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/chips/zsg2.h"

namespace {

void BM_Zsg2AllVoices(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  const std::vector<uint8_t> rom = chipbench::RandomBytes(4 << 16);
  ssZSG2 chip;
  chip.Init(25401600, 44100, rom.data(), rom.size());
  for (int v = 0; v < 48; ++v) {
    const int r = 16 * v;
    const uint16_t start = uint16_t(0x400 * v);
    chip.Write(r + 0, uint16_t(start << 8));
    chip.Write(r + 1, uint16_t(start >> 8));
    chip.Write(r + 4, uint16_t(0x2000 + 0x100 * v));
    chip.Write(r + 5, uint16_t(((start + 1) & 0xFF) | (20 << 8)));
    chip.Write(r + 6, uint16_t(start + 0x3FF));
    chip.Write(r + 7, uint16_t(((start + 1) >> 8) | (24 << 8)));
    chip.Write(r + 8, uint16_t(0x4000 + 0x100 * v));
    chip.Write(r + 12, 0xF000);
    chip.Write(r + 13, uint16_t((28 << 8) | 0x27));
    chip.Write(r + 14, 0x8000);
    chip.Write(r + 15, uint16_t((0x80 | 30) << 8 | 0x57));
  }
  for (int k = 0; k < 3; ++k) chip.Write(768 + k, 0xFFFF);
  chipbench::RenderSlices(state, chip);
}
BENCHMARK(BM_Zsg2AllVoices);

}  // namespace
