// Output samples per second of the emu OPLL engine through the YM2413 chip
// class: nine melody channels keyed, or six and the five rhythm voices, at
// the chip's own rate (no converter) and at 44,100 Hz (17-tap converter).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/ym2413.h"

namespace {

void Reg(ssYM2413& chip, int r, int v) {
  chip.Write(0, r);
  chip.Write(1, v);
}

void BM_EmuOpll(benchmark::State& state) {
  const int rate = int(state.range(0));
  const bool rhythm = state.range(1) != 0;
  std::unique_ptr<ssYM2413> chip(ssYM2413::Create(SS_ENGINE_FMSYN, ssChipSettings{}));
  chip->Init(3579545, rate, false);
  // Nine channels on different instruments (vibrato and tremolo among
  // them), sustained, at different pitches.
  for (int c = 0; c < 9; ++c) {
    Reg(*chip, 0x30 + c, ((c + 1) << 4) | 2);
    Reg(*chip, 0x10 + c, 0x80 + 17 * c);
    Reg(*chip, 0x20 + c, 0x30 | ((2 + c % 4) << 1) | 1);
  }
  if (rhythm) Reg(*chip, 0x0E, 0x3F);
  constexpr unsigned kFrames = 1024;
  std::vector<int16_t> buffer(kFrames);
  void* out[1] = {buffer.data()};
  unsigned n = 0;
  for (auto _ : state) {
    if (rhythm && (++n & 15) == 0) {  // strike the drums again
      Reg(*chip, 0x0E, 0x20);
      Reg(*chip, 0x0E, 0x3F);
    }
    chip->Render(out, kFrames, 1);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

BENCHMARK(BM_EmuOpll)->ArgNames({"rate", "rhythm"})->ArgsProduct({{49716, 44100}, {0, 1}});

}  // namespace
