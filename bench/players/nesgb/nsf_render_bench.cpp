// nsf_render with all five APU channels sounding (two pulses, triangle,
// noise and a looping sample at the fastest rate) while the play routine
// runs 60 times a second, as a multiple of real time at 44.1 kHz. The second
// case renders without a buffer: the processor and the player alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/players/nesgb/nsf_image.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = kRate;  // one second per iteration

nsftest::NsfImage FiveChannelSong() {
  nsftest::NsfImage image;
  image.data.assign(0x4200, 0);
  for (size_t i = 0x4000; i < image.data.size(); ++i) image.data[i] = uint8_t(0xA5 ^ i);  // sample at 0xC000
  const std::vector<uint8_t> init = nsftest::Writes({
      {0x4010, 0x4F}, {0x4011, 0x40}, {0x4012, 0x00}, {0x4013, 0x10},  // looping sample, 257 bytes
      {0x4000, 0xBF}, {0x4001, 0x08}, {0x4002, 0xFD}, {0x4003, 0x00},  // pulse 1
      {0x4004, 0x7F}, {0x4005, 0x08}, {0x4006, 0x7E}, {0x4007, 0x00},  // pulse 2
      {0x4008, 0xFF}, {0x400A, 0x7E}, {0x400B, 0x00},                  // triangle
      {0x400C, 0x3F}, {0x400E, 0x04}, {0x400F, 0x00},                  // noise
      {0x4015, 0x1F},
  });
  std::copy(init.begin(), init.end(), image.data.begin());
  // play: step pulse 1's pitch each call (INC 0x00, LDA 0x00, ORA #0x80, STA 0x4002).
  const std::vector<uint8_t> play = {0xE6, 0x00, 0xA5, 0x00, 0x09, 0x80, 0x8D, 0x02, 0x40, nsftest::RTS};
  std::copy(play.begin(), play.end(), image.data.begin() + (image.play - image.load));
  return image;
}

void RenderSong(benchmark::State& state) {
  const bool with_buffer = state.range(0) != 0;
  if (nsftest::Start(FiveChannelSong(), 1, kRate) != NSF_LOAD_OK) {
    state.SkipWithError("load failed");
    return;
  }
  std::vector<int16_t> pcm(kFrames);
  nsf_render(pcm.data(), kFrames);
  if ((nsf_apu_read_status() & 0x1F) != 0x1F) {
    state.SkipWithError("not every channel is sounding");
    return;
  }
  for (auto _ : state) {
    nsf_set_clock(NSF_CLOCK_NORMAL, 1);
    nsf_render(with_buffer ? pcm.data() : nullptr, kFrames);
    benchmark::DoNotOptimize(pcm.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(RenderSong)->ArgName("sound")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
