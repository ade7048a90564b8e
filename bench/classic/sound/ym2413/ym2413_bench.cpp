// Rendering speed of the classic YM2413 core: nine melody channels keyed on
// built-in instruments with vibrato and tremolo among them, and rhythm mode
// (six channels and the five rhythm voices).
#include <benchmark/benchmark.h>

#include <vector>

#include "classic/sound/ym2413.h"

namespace {

void Write(ym2413_state* chip, int reg, int value) {
  ym2413_write(chip, 0, reg);
  ym2413_write(chip, 1, value);
}

ym2413_state* MakeBusyChip(bool rhythm) {
  ym2413_state* chip = ym2413_init(3579545, 44100, YM2413_VARIANT_YM2413);
  for (int c = 0; c < 9; ++c) {
    Write(chip, 0x30 + c, ((c % 15) + 1) << 4);  // instruments 1-9, full volume
    Write(chip, 0x10 + c, 0x40 + 16 * c);
    Write(chip, 0x20 + c, 0x30 | (4 << 1) | 1);  // key on, sustain on, block 4
  }
  if (rhythm) Write(chip, 0x0E, 0x3F);
  return chip;
}

void BM_Ym2413Block(benchmark::State& state) {
  ym2413_state* chip = MakeBusyChip(state.range(0) != 0);
  std::vector<int32_t> out(1024);
  for (auto _ : state) {
    ym2413_update(chip, out.data(), int(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(out.size()));
  state.SetLabel(state.range(0) ? "samples, rhythm mode" : "samples, nine channels");
  ym2413_shutdown(chip);
}
BENCHMARK(BM_Ym2413Block)->Arg(0)->Arg(1);

}  // namespace
