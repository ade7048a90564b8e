// Rendering speed of the classic OPN cores with every FM channel keyed.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/classic/sound/opn/opn_test_util.h"

using namespace opntest;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 735;  // one 60 Hz frame

// Keys every channel with its own algorithm and pitch, so that the channels do not all run the
// same work.
template <typename Chip>
void KeyAll(Chip* c, int channels, bool lfo) {
  for (int ch = 0; ch < channels; ++ch) {
    SetupCarriers(c, ch, 0xF, 1 + ch);
    // Channels 3 to 5 sit in the second register bank: channel 4 gives 0x101, so its feedback
    // write goes to 0x1B1.
    const int base = (ch >= 3 ? 0x100 : 0) + ch % 3;
    Write(c, 0xB0 + base, 0x38 | (ch & 7));  // feedback 7, algorithms 0-5
    // Both outputs on, with the strongest tremolo and vibrato depth, so the LFO affects every
    // channel.
    if (lfo) Write(c, 0xB4 + base, 0xC0 | 0x37);
    SetFrequency(c, ch, 0x26A + 37 * ch, 4);
    KeyOn(c, ch, 0xF);
  }
}

void BM_Ym2203(benchmark::State& state) {
  Owned<ym2203_state> c(ym2203_init(3993600, kRate, nullptr, nullptr, nullptr));
  ym2203_reset(c.get());
  KeyAll(c.get(), 3, false);
  std::vector<int32_t> buf(kBlock);
  for (auto _ : state) {
    ym2203_update(c.get(), buf.data(), kBlock);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}
BENCHMARK(BM_Ym2203);

void BM_Ym2608(benchmark::State& state) {
  const bool lfo = state.range(0) != 0;
  std::vector<uint8_t> rom(YM2608_RHYTHM_ROM_SIZE, 0x19), ram(0x40000, 0x5A);
  Owned<ym2608_state> c(ym2608_init(7987200, kRate, rom.data(), ram.data(), uint32_t(ram.size()),
                                    nullptr, nullptr, nullptr));
  ym2608_reset(c.get());
  // Turns on six-channel mode; without it the chip plays only the first three FM channels. It
  // therefore comes before KeyAll.
  Write(c.get(), 0x29, 0x80);
  if (lfo) Write(c.get(), 0x22, 0x0B);
  KeyAll(c.get(), 6, lfo);
  // delta-T repeating over the whole memory, rhythm voices started each frame
  Write(c.get(), 0x101, 0xC0);
  Write(c.get(), 0x102, 0); Write(c.get(), 0x103, 0);
  Write(c.get(), 0x104, 0xFF); Write(c.get(), 0x105, 0xFF);
  // The two bytes form a delta-N of 0x6000, a step of 0.375 memory samples per ADPCM clock.
  Write(c.get(), 0x109, 0x00); Write(c.get(), 0x10A, 0x60);
  Write(c.get(), 0x10B, 0x80);
  // Bit 7 starts playback, so this follows the address, rate and level writes; 0x20 selects
  // external memory and 0x10 repeats.
  Write(c.get(), 0x100, 0xB0);
  Write(c.get(), 0x11, 0x3F);
  for (int v = 0; v < 6; ++v) Write(c.get(), 0x18 + v, 0xDF);
  std::vector<int32_t> l(kBlock), r(kBlock);
  int32_t* outs[2] = {l.data(), r.data()};
  for (auto _ : state) {
    // Rhythm voices are one-shot samples, so all six are keyed again for each block to keep them
    // in the measurement.
    Write(c.get(), 0x10, 0x3F);
    ym2608_update(c.get(), outs, kBlock);
    benchmark::DoNotOptimize(l.data());
  }
  // Counts stereo frames, 735 per pass, not channels or single output values.
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}
BENCHMARK(BM_Ym2608)->Arg(0)->Arg(1);

void BM_Ym2612(benchmark::State& state) {
  const bool lfo = state.range(0) != 0;
  Owned<ym2612_state> c(ym2612_init(7670453, kRate, nullptr, nullptr));
  if (lfo) Write(c.get(), 0x22, 0x0B);
  KeyAll(c.get(), 6, lfo);
  std::vector<int32_t> l(kBlock), r(kBlock);
  int32_t* outs[2] = {l.data(), r.data()};
  for (auto _ : state) {
    ym2612_update(c.get(), outs, kBlock);
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}
// Runs once with the LFO off and once with it on, so the difference shows what modulation costs.
BENCHMARK(BM_Ym2612)->Arg(0)->Arg(1);

}  // namespace
