// Rendering speed of the YMF262 core (18 two-operator channels keyed, and
// six four-operator pairs with the six channels left over) and of the
// YMF278B wavetable core with its 24 slots playing 16-bit samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "classic/sound/sound_core.h"
#include "classic/sound/ymf262.h"
#include "classic/sound/ymf278b.h"
#include "core/sound_task.h"

namespace {

void Write(ymf262_chip_state* chip, int reg, int value) {
  ymf262_write(chip, (reg & 0x100) ? 2 : 0, reg & 0xFF);
  ymf262_write(chip, (reg & 0x100) ? 3 : 1, value);
}

// Every operator sounding: first operators at a moderate level with
// feedback, AM and vibrato on, sustained tones, all eight waveforms, one
// F-number per channel; with `four_op` the six pairs joined.
ymf262_chip_state* MakeBusyChip(bool four_op) {
  ymf262_chip_state* chip = ymf262_init(14318180, 44100);
  Write(chip, 0x105, 0x01);
  Write(chip, 0x104, four_op ? 0x3F : 0x00);
  for (int c = 0; c < 18; ++c) {
    const int bank = c >= 9 ? 0x100 : 0;
    const int m = bank + ((c % 9) / 3) * 8 + (c % 9) % 3;
    for (int k = 0; k < 2; ++k) {
      const int r = m + 3 * k;
      Write(chip, 0x20 + r, 0xE1 + k);
      Write(chip, 0x40 + r, k ? 0x00 : 0x18);
      Write(chip, 0x60 + r, 0xF2);
      Write(chip, 0x80 + r, 0x24);
      Write(chip, 0xE0 + r, (c + k) & 7);
    }
    Write(chip, bank + 0xC0 + c % 9, 0xFA | (c & 1));  // all outputs, feedback 5
    Write(chip, bank + 0xA0 + c % 9, 0x44 + 12 * c);
    Write(chip, bank + 0xB0 + c % 9, 0x20 | (4 << 2) | 1);
  }
  Write(chip, 0xBD, 0xC0);
  return chip;
}

void BM_Ymf262Block(benchmark::State& state) {
  ymf262_chip_state* chip = MakeBusyChip(state.range(0) != 0);
  std::vector<int32_t> out(4 * 1024);
  int32_t* buffers[4] = {out.data(), out.data() + 1024, out.data() + 2048, out.data() + 3072};
  for (auto _ : state) {
    ymf262_update(chip, buffers, 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
  state.SetLabel(state.range(0) ? "samples, six four-operator pairs" : "samples, 18 channels");
  ymf262_shutdown(chip);
}
BENCHMARK(BM_Ymf262Block)->Arg(0)->Arg(1);

// 24 slots on 16-bit looping waves of different lengths and pitches.
void BM_Ymf278bBlock(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  std::vector<uint8_t> rom(0x100000, 0);
  for (int w = 0; w < 24; ++w) {
    const uint32_t start = 0x1000 + uint32_t(w) * 0x2000;
    const int length = 1000 + 100 * w;
    const uint16_t e = uint16_t((length - 1) ^ 0xFFFF);
    const uint8_t h[12] = {uint8_t(0x80 | (start >> 16)), uint8_t(start >> 8), uint8_t(start), 0, 0, uint8_t(e >> 8), uint8_t(e), 0, 0x00, 0x00, 0x00, 0};
    for (int i = 0; i < 12; ++i) rom[size_t(12 * w + i)] = h[i];
    for (int n = 0; n < length; ++n) {
      const int16_t v = int16_t(12000 * std::sin(6.2831853 * n / 97.0));
      rom[start + 2 * uint32_t(n)] = uint8_t(uint16_t(v) >> 8);
      rom[start + 2 * uint32_t(n) + 1] = uint8_t(v);
    }
  }
  chip_start_context(44100);
  chip_region_set(0, rom.data(), rom.size());
  chip_set_index(CHIP_TYPE_YMF278B);
  const ymf278b_start_config config{0, 0, nullptr, nullptr};
  auto* chip = static_cast<ymf278b_chip_state*>(ymf278b_start(0, 33868800, &config));
  ymf278b_write_control_b(chip, 5);
  ymf278b_write_data_b(chip, 3);
  auto w = [chip](int reg, int v) {
    ymf278b_write_control_c(chip, uint8_t(reg));
    ymf278b_write_data_c(chip, uint8_t(v));
  };
  for (int s = 0; s < 24; ++s) {
    w(0x20 + s, (s * 37) & 0xFE);
    w(0x38 + s, (1 << 4) | (s & 7));
    w(0x08 + s, s);
    w(0x68 + s, 0x80 | (s & 15));
  }
  std::vector<int32_t> out(2 * 1024);
  int32_t* buffers[2] = {out.data(), out.data() + 1024};
  for (auto _ : state) {
    ymf278b_update(chip, 0, buffers, 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
  state.SetLabel("samples, 24 slots");
  chip_mem_release_all(CHIP_TYPE_YMF278B, chip);
}
BENCHMARK(BM_Ymf278bBlock);

}  // namespace
