// Output samples per second of each YM2151 engine with all eight channels
// keyed (feedback, every connection, LFO on).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/fm/ym2151.h"

namespace {

void Reg(ssYM2151& chip, int r, int v) {
  chip.Write(0, r);
  chip.Write(1, v);
}

// Each channel is programmed in full before its key-on, so its envelopes start with the final
// rates and levels. Without the LFO, the channel sensitivity and the operators' AM bit are written
// as zero, which leaves the same voices unmodulated.
void KeyAllChannels(ssYM2151& chip, bool lfo) {
  if (lfo) {
    Reg(chip, 0x18, 0xC0);
    // Bit 7 of the data picks which depth register 0x19 sets: this write gives pitch depth 40, the
    // next one amplitude depth 20.
    Reg(chip, 0x19, 0x80 | 40);
    Reg(chip, 0x19, 20);
  }
  for (int c = 0; c < 8; ++c) {
    Reg(chip, 0x20 + c, 0xC0 | (5 << 3) | c);
    Reg(chip, 0x28 + c, 0x30 + 4 * c);
    Reg(chip, 0x38 + c, lfo ? 0x31 : 0);
    for (int op = 0; op < 4; ++op) {
      // Operators lie eight registers apart: op 3 of channel 2 gives r = 26, so its level goes to
      // 0x7A.
      const int r = 8 * op + c;
      Reg(chip, 0x40 + r, 1 + op);
      Reg(chip, 0x60 + r, 10 + 4 * op);
      Reg(chip, 0x80 + r, 31);
      Reg(chip, 0xA0 + r, 4 | (lfo ? 0x80 : 0));
      Reg(chip, 0xC0 + r, 0);  // no second decay: the notes hold
      Reg(chip, 0xE0 + r, 0x2F);
    }
    Reg(chip, 0x08, 0x78 | c);
  }
}

void BM_YM2151(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  std::unique_ptr<ssYM2151> chip(ssYM2151::Create(1, 2, 0, int(state.range(0)), ssTaskChipSettings()));
  if (!chip->Init(3579545, 44100)) {
    state.SkipWithError("engine unavailable");
    return;
  }
  KeyAllChannels(*chip, state.range(1) != 0);
  constexpr unsigned kFrames = 1024;
  chipbench::RenderCalls<kFrames>(state, *chip);
  state.SetLabel(state.range(0) == SS_ENGINE_FMSYN ? "fmsyn" : "classic");
}

BENCHMARK(BM_YM2151)->ArgNames({"engine", "lfo"})->ArgsProduct({{SS_ENGINE_FMSYN, SS_ENGINE_CLASSIC}, {0, 1}});

}  // namespace
