// Rendering cost of the speech chips while they speak; a sound that ends is
// started again before the next slice.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sound/chips/konami/bench_util.h"
#include "sound/chips/upd7759.h"
#include "sound/chips/vlm5030.h"

namespace {

using namespace konamibench;

void BM_Upd7759Playing(benchmark::State& state) {
  UseOutputRate();
  // Sample 0 at 0x200: blocks of 256 nibbles at divider 8, to 0x1F000.
  std::vector<uint8_t> rom = Noise(0x20000);
  rom[0] = 0;
  rom[5] = 0x01, rom[6] = 0x00;
  size_t at = 0x201;
  while (at + 130 < 0x1F000) {
    rom[at] = 0x47;
    at += 129;
  }
  rom[at] = 0x00;
  ssuPD7759 chip(ssuPD7759::kStandalone);
  chip.Init(640000, 44100, rom.data(), rom.size());
  Slices(state, chip, [&] {
    if (!chip.ReadBusy()) return;
    chip.WritePort(0);
    chip.SetStart(0);
    chip.SetStart(1);
  });
}
BENCHMARK(BM_Upd7759Playing);

void BM_Vlm5030Speaking(benchmark::State& state) {
  UseOutputRate();
  // Phrase 0 at 0x100: voice frames of noise (bit 0 clear) to the end of
  // the 16 KB ROM, then an end frame.
  std::vector<uint8_t> rom = Noise(0x4000, 0xFF, 7);
  rom[0] = 0x01, rom[1] = 0x00;
  size_t at = 0x100;
  for (; at + 7 < rom.size(); at += 6) rom[at] &= 0xFE;
  rom[at] = 0x03;
  ssVLM5030 chip;
  chip.Init(3579545, 44100, rom.data(), rom.size());
  Slices(state, chip, [&] {
    if (chip.ReadBusy()) return;
    chip.WriteData(0);
    chip.SetStart(1);
    chip.SetStart(0);
  });
}
BENCHMARK(BM_Vlm5030Speaking);

}  // namespace
