// Output samples per second of the YM2151 engines with all eight channels
// keyed: the fmx adaptor next to the fmsyn and classic ones, and the bare
// fmx chip at its native rate.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/fm/engines/fmx/fmx_ym2151.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2151_fmx.h"

namespace {

constexpr uint32_t kClock = 3579545;
constexpr unsigned kFrames = 4096;

template <class Chip>
void W(Chip& chip, int r, int d) {
  chip.Write(0, r);
  chip.Write(1, d);
}

// Every channel: connection 4 with feedback, both sides, LFO on, notes
// held for the whole run (no engine may skip a silent channel).
void KeyAll(ssYM2151& chip) {
  W(chip, 0x18, 0xC0);
  W(chip, 0x19, 0x20);
  W(chip, 0x19, 0x90);
  for (int c = 0; c < 8; ++c) {
    W(chip, 0x20 + c, 0xC0 | (3 << 3) | 4);
    W(chip, 0x28 + c, 0x2A + 4 * c);
    W(chip, 0x38 + c, 0x21);
    for (int op = 0; op < 32; op += 8) {
      W(chip, 0x40 + op + c, 1 + op / 8);
      W(chip, 0x60 + op + c, op % 16 ? 8 : 30);
      W(chip, 0x80 + op + c, 31);
      W(chip, 0xA0 + op + c, 0x80);  // AM on, no decay: the notes hold
      W(chip, 0xC0 + op + c, 0);
      W(chip, 0xE0 + op + c, 0x24);
    }
    W(chip, 0x08, 0x78 | c);
  }
}

template <class Adaptor>
void BM_Adaptor(benchmark::State& state) {
  auto& s = ssSoundTask::GetInstance().GetSettings();
  s.sampling_rate = 44100;
  s.ym2151_interpolation = 1;
  auto chip = std::make_unique<Adaptor>(1, 2, 0, ssTaskChipSettings());
  chip->Init(kClock, 44100);
  KeyAll(*chip);
  chipbench::RenderCalls<kFrames>(state, *chip);
}
BENCHMARK_TEMPLATE(BM_Adaptor, ssym2151_fmx)->Name("YM2151/fmx");
BENCHMARK_TEMPLATE(BM_Adaptor, ssym2151_fmsyn)->Name("YM2151/fmsyn");
BENCHMARK_TEMPLATE(BM_Adaptor, ssym2151_classic)->Name("YM2151/classic");

// The chip alone, one frame per 64 clocks (55,930 Hz).
void BM_FmxChipNative(benchmark::State& state) {
  fmx::fmx_interface host;
  fmx::ym2151 chip(host);
  chip.Reset();
  struct Bus {
    fmx::ym2151& c;
    void Write(int port, int data) {
      if (port & 1)
        c.WriteData(uint8_t(data));
      else
        c.WriteAddress(uint8_t(data));
    }
  } bus{chip};
  W(bus, 0x18, 0xC0);
  for (int c = 0; c < 8; ++c) {
    W(bus, 0x20 + c, 0xC0 | (3 << 3) | 4);
    W(bus, 0x28 + c, 0x2A + 4 * c);
    for (int op = 0; op < 32; op += 8) {
      W(bus, 0x40 + op + c, 1 + op / 8);
      W(bus, 0x60 + op + c, op % 16 ? 8 : 30);
      W(bus, 0x80 + op + c, 31);
      W(bus, 0xE0 + op + c, 0x24);
    }
    W(bus, 0x08, 0x78 | c);
  }
  std::vector<fmx::ym2151::output_data> frames(kFrames);
  for (auto _ : state) {
    chip.Generate(frames.data(), kFrames);
    benchmark::DoNotOptimize(frames.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_FmxChipNative)->Name("YM2151/fmx chip at native rate");

}  // namespace
