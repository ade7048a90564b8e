// Rendering speed of the OPL family core: nine melodic channels keyed, and
// rhythm mode (six melodic channels and the five rhythm voices), with FM
// modulation, feedback, tremolo and vibrato running.
#include <benchmark/benchmark.h>

#include <vector>

#include "classic/sound/opl.h"

namespace {

void Write(opl_chip_state* chip, int reg, int value) {
  opl_write(chip, 0, reg);
  opl_write(chip, 1, value);
}

// Every operator sounding: modulators at a moderate level with feedback,
// AM and vibrato on, sustained tones, one F-number per channel.
opl_chip_state* MakeBusyChip(bool rhythm) {
  opl_chip_state* chip = ym3812_init(3579545, 44100);
  Write(chip, 0x01, 0x20);
  for (int c = 0; c < 9; ++c) {
    const int m = (c / 3) * 8 + c % 3;
    for (int k = 0; k < 2; ++k) {
      const int r = m + 3 * k;
      Write(chip, 0x20 + r, 0xE1 + k);         // AM, VIB, EG-TYP, MULT 1 or 2
      Write(chip, 0x40 + r, k ? 0x00 : 0x18);  // carrier loud, modulator -18 dB
      Write(chip, 0x60 + r, 0xF2);
      Write(chip, 0x80 + r, 0x24);
      Write(chip, 0xE0 + r, c & 3);
    }
    Write(chip, 0xC0 + c, 0x0A);  // feedback 5, FM
    Write(chip, 0xA0 + c, 0x44 + 16 * c);
    Write(chip, 0xB0 + c, 0x20 | (4 << 2) | 1);
  }
  Write(chip, 0xBD, rhythm ? 0xC0 | 0x3F : 0xC0);
  return chip;
}

void BM_OplBlock(benchmark::State& state) {
  opl_chip_state* chip = MakeBusyChip(state.range(0) != 0);
  std::vector<int32_t> out(1024);
  for (auto _ : state) {
    ym3526_update(chip, out.data(), int(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(out.size()));
  state.SetLabel(state.range(0) ? "samples, rhythm mode" : "samples, nine channels");
  opl_destroy(chip);
}
BENCHMARK(BM_OplBlock)->Arg(0)->Arg(1);

// One sustained voice, the others silent, rendered 16 frames at a time (a
// board that steps 3000 times a second at 48 kHz).
void BM_OplOneVoiceInSlices(benchmark::State& state) {
  opl_chip_state* chip = ym3812_init(3579545, 48000);
  Write(chip, 0x20, 0x21);
  Write(chip, 0x23, 0x21);
  Write(chip, 0x40, 0x3F);
  Write(chip, 0x43, 0x00);
  Write(chip, 0x60, 0xF0);
  Write(chip, 0x63, 0xF0);
  Write(chip, 0x80, 0x0F);
  Write(chip, 0x83, 0x0F);
  Write(chip, 0xC0, 0x01);
  Write(chip, 0xA0, 0x41);
  Write(chip, 0xB0, 0x20 | (5 << 2) | 2);
  std::vector<int32_t> out(16);
  for (auto _ : state) {
    ym3526_update(chip, out.data(), int(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(out.size()));
  opl_destroy(chip);
}
BENCHMARK(BM_OplOneVoiceInSlices);

}  // namespace
