// Output frames per second of the Sega PCM chips at 44,100 Hz with every
// voice playing a looped sample: the 315-5218 with 16 voices, the 315-5560
// multi-PCM with 28 slots (their amplitude and pitch LFOs running).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/chips/segapcm.h"
#include "sound/chips/segapcm2.h"

namespace {

void BM_SegaPcm16Voices(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  const std::vector<uint8_t> rom = chipbench::RandomBytes(0x40000);
  ssSEGAPCM chip(1);
  chip.Init(16000000, 44100, 0x1000, 0x30, rom.data(), rom.size());  // banks of 64 KB
  for (int v = 0; v < 16; ++v) {
    const int block = 8 * v;
    chip.Write(block + 2, 0x40);
    chip.Write(block + 3, uint8_t(0x7F - 4 * v));
    chip.Write(block + 4, 0);
    chip.Write(block + 5, uint8_t(4 * v));
    chip.Write(block + 6, uint8_t(4 * v + 0x30));
    chip.Write(block + 7, uint8_t(0x40 + 8 * v));
    chip.Write(block + 0x85, uint8_t(4 * v));
    chip.Write(block + 0x86, uint8_t((v & 3) << 4));
  }
  chipbench::RenderSlices(state, chip);
}
BENCHMARK(BM_SegaPcm16Voices);

void BM_SegaPcm2AllSlots(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  std::vector<uint8_t> rom = chipbench::RandomBytes(0x200000);
  for (int n = 0; n < 28; ++n) {
    uint8_t* h = rom.data() + 12 * n;
    const uint32_t start = 0x1000 + 0x10000u * uint32_t(n);
    h[0] = uint8_t(start >> 16), h[1] = uint8_t(start >> 8), h[2] = uint8_t(start);
    h[3] = 0x00, h[4] = 0x10;  // loop at 16
    h[5] = 0x80, h[6] = 0x00;  // end 0x7FFF
    h[7] = uint8_t(0x20 | (n & 7));         // pitch LFO
    h[8] = 0xF5, h[9] = 0xA4, h[10] = 0x08;  // levels and rates
    h[11] = uint8_t(0x28 | ((n + 3) & 7));  // amplitude LFO
  }
  ssSEGAPCM2 chip(0);
  chip.Init(44100, 44100, rom.data(), rom.size());
  for (int slot = 0; slot < 28; ++slot) {
    chip.SelectChannel(uint8_t(slot + slot / 7));
    const uint8_t regs[][2] = {{0, uint8_t(0x10 * (slot % 16))}, {1, uint8_t(slot)}, {2, uint8_t(9 * slot)},
                               {3, uint8_t(0x10 | (slot & 15))}, {5, uint8_t(2 * slot)}, {4, 0x80}};
    for (const auto& r : regs) {
      chip.SetRegisterIndex(r[0]);
      chip.WriteData(r[1]);
    }
  }
  chipbench::RenderSlices(state, chip);
}
BENCHMARK(BM_SegaPcm2AllSlots);

}  // namespace
