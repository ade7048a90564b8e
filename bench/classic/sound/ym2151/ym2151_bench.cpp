// Rendering speed of the YM2151 core with all eight channels keyed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "classic/sound/ym2151.h"

namespace {

// Eight channels, all four operators sounding or modulating, LFO with AM and
// PM running, channel 8 on noise when `noise` is set.
ym2151_state* MakeBusyChip(bool noise) {
  ym2151_state* chip = ym2151_init(3579545, 44100);
  ym2151_write_reg(chip, 0x18, 0xC8);
  ym2151_write_reg(chip, 0x19, 0x40);
  // Register 0x19 takes two depths: bit 7 clear sets the amplitude depth, bit 7 set the phase
  // depth, so AM and PM need one write each.
  ym2151_write_reg(chip, 0x19, 0x80 | 0x40);
  ym2151_write_reg(chip, 0x1B, 2);
  if (noise) ym2151_write_reg(chip, 0x0F, 0x80 | 0x10);
  for (int c = 0; c < 8; ++c) {
    ym2151_write_reg(chip, 0x20 + c, 0xC0 | (5 << 3) | c);  // algorithm = channel
    ym2151_write_reg(chip, 0x28 + c, 0x30 + c * 6);
    ym2151_write_reg(chip, 0x38 + c, 0x33);
    for (int k = 0; k < 4; ++k) {
      // Channels lie one register apart and operators eight, so c = 5, k = 2 gives r = 21, with
      // its total level at 0x75.
      const int r = c + 8 * k;
      ym2151_write_reg(chip, 0x40 + r, 0x11 + k);
      ym2151_write_reg(chip, 0x60 + r, k == 3 ? 0 : 20);
      ym2151_write_reg(chip, 0x80 + r, 0x1F);
      ym2151_write_reg(chip, 0xA0 + r, 0x80 | 2);
      ym2151_write_reg(chip, 0xC0 + r, 1);
      ym2151_write_reg(chip, 0xE0 + r, 0x1F);
    }
    // Bits 3 to 6 key the four operators and the low three bits pick the channel (0x7A for c = 2).
    // Keying comes last so that the note starts with its levels and rates set.
    ym2151_write_reg(chip, 0x08, 0x78 | c);
  }
  return chip;
}

void BM_Ym2151OneSamplePerCall(benchmark::State& state) {
  ym2151_state* chip = MakeBusyChip(state.range(0) != 0);
  int32_t l = 0, r = 0;
  int32_t* out[2] = {&l, &r};
  for (auto _ : state) {
    // The 1024 calls per iteration match the item count of the block benchmark, so the two rates
    // differ by the cost of calling per sample.
    for (int i = 0; i < 1024; ++i) {
      ym2151_update(chip, out, 1);
      benchmark::DoNotOptimize(l);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1024);
  state.SetLabel("samples");
  std::free(chip);
}
BENCHMARK(BM_Ym2151OneSamplePerCall)->Arg(0)->Arg(1);

void BM_Ym2151Block(benchmark::State& state) {
  ym2151_state* chip = MakeBusyChip(false);
  std::vector<int32_t> l(1024), r(1024);
  int32_t* out[2] = {l.data(), r.data()};
  for (auto _ : state) {
    ym2151_update(chip, out, 1024);
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
  state.SetLabel("samples");
  std::free(chip);
}
BENCHMARK(BM_Ym2151Block);

}  // namespace
