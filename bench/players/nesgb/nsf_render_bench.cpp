// nsf_render with all five APU channels sounding (two pulses, triangle,
// noise and a looping sample at the fastest rate) while the play routine
// runs 60 times a second, as a multiple of real time at 44.1 kHz. The second
// case renders without a buffer: the processor and the player alone. The
// expansion case adds all six expansion devices, every channel sounding.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "players/nesgb/apu/nes_apu.h"
#include "tests/players/nesgb/nsf_image.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = kRate;  // one second per iteration
constexpr uint16_t kPlay = 0x8F00;

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

Writes ApuWrites() {
  return {
      {0x4010, 0x4F}, {0x4011, 0x40}, {0x4012, 0x00}, {0x4013, 0x10},  // looping sample, 257 bytes
      {0x4000, 0xBF}, {0x4001, 0x08}, {0x4002, 0xFD}, {0x4003, 0x00},  // pulse 1
      {0x4004, 0x7F}, {0x4005, 0x08}, {0x4006, 0x7E}, {0x4007, 0x00},  // pulse 2
      {0x4008, 0xFF}, {0x400A, 0x7E}, {0x400B, 0x00},                  // triangle
      {0x400C, 0x3F}, {0x400E, 0x04}, {0x400F, 0x00},                  // noise
      {0x4015, 0x1F},
  };
}

// Two VRC6 pulses and its saw, six VRC7 channels, the FDS wave with its
// modulation running, both MMC5 squares, eight N163 channels and the three
// Sunsoft 5B tones.
Writes ExpansionWrites() {
  Writes w = {
      {0x9000, 0x7F}, {0x9001, 0x40}, {0x9002, 0x81}, {0xA000, 0x3F}, {0xA001, 0x80}, {0xA002, 0x81},
      {0xB000, 0x20}, {0xB001, 0xC0}, {0xB002, 0x80},
      {0x4089, 0x00}, {0x4080, 0xA0}, {0x4084, 0x88}, {0x4086, 0x20}, {0x4087, 0x00},
      {0x4082, 0x00}, {0x4083, 0x04},
      {0x5015, 0x03}, {0x5000, 0xBF}, {0x5002, 0xFD}, {0x5003, 0x00}, {0x5004, 0x7F}, {0x5006, 0x7E},
      {0x5007, 0x00},
      {0xC000, 7}, {0xE000, 0x38}, {0xC000, 8}, {0xE000, 0x0F}, {0xC000, 9}, {0xE000, 0x0F}, {0xC000, 10},
      {0xE000, 0x0F}, {0xC000, 0}, {0xE000, 0x80}, {0xC000, 2}, {0xE000, 0x60}, {0xC000, 4}, {0xE000, 0x40},
  };
  for (int i = 0; i < 64; ++i) w.push_back({uint16_t(0x4040 + i), uint8_t(i)});
  for (int c = 0; c < 6; ++c) {
    const std::pair<int, int> regs[] = {{0x30 + c, (c + 1) << 4}, {0x10 + c, 0x80 + 8 * c}, {0x20 + c, 0x19}};
    for (auto [reg, value] : regs) {
      w.push_back({0x9010, uint8_t(reg)});
      w.push_back({0x9030, uint8_t(value)});
    }
  }
  // N163: a wave in RAM 0-15, then eight channels (0x40-0x7F) playing it.
  w.push_back({0xF800, 0x80});
  for (int i = 0; i < 16; ++i) w.push_back({0x4800, uint8_t(0x10 * i + (15 - i))});
  w.push_back({0xF800, 0xC0});
  for (int c = 0; c < 8; ++c) {
    const uint8_t record[8] = {uint8_t(0x40 * (c & 3)), 0, uint8_t(0x10 + c), 0, 0xE0, 0, 0, uint8_t(c == 7 ? 0x7F : 0x0F)};
    for (uint8_t b : record) w.push_back({0x4800, b});
  }
  return w;
}

nsftest::NsfImage Song(bool expansions) {
  nsftest::NsfImage image;
  image.play = kPlay;
  image.data.assign(0x4200, 0);
  for (size_t i = 0x4000; i < image.data.size(); ++i) image.data[i] = uint8_t(0xA5 ^ i);  // sample at 0xC000
  Writes writes = ApuWrites();
  if (expansions) {
    image.devices = 0x3F;
    for (auto w : ExpansionWrites()) writes.push_back(w);
  }
  const std::vector<uint8_t> init = nsftest::Writes(writes);
  std::copy(init.begin(), init.end(), image.data.begin());
  // play: step pulse 1's pitch each call (INC 0x00, LDA 0x00, ORA #0x80, STA 0x4002).
  const std::vector<uint8_t> play = {0xE6, 0x00, 0xA5, 0x00, 0x09, 0x80, 0x8D, 0x02, 0x40, nsftest::RTS};
  std::copy(play.begin(), play.end(), image.data.begin() + (kPlay - image.load));
  return image;
}

void Render(benchmark::State& state, bool expansions, bool with_buffer) {
  if (nsftest::Start(Song(expansions), 1, kRate) != NSF_LOAD_OK) {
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

void RenderSong(benchmark::State& state) { Render(state, false, state.range(0) != 0); }
void RenderExpansionSong(benchmark::State& state) { Render(state, true, true); }

BENCHMARK(RenderSong)->ArgName("sound")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderExpansionSong)->Unit(benchmark::kMillisecond);

}  // namespace
