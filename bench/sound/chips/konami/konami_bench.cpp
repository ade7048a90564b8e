// Rendering cost of the Konami wavetable and PCM chips with every channel
// sounding.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sound/chips/konami/bench_util.h"
#include "sound/chips/k005289.h"
#include "sound/chips/k007232.h"
#include "sound/chips/k051649.h"
#include "sound/chips/k053260.h"
#include "sound/chips/k054539.h"

namespace {

using namespace konamibench;

// Both channels read the same 256 wave bytes, masked to 4 bits. The period goes in through a
// latch, so Trigger has to follow SetLatchedPeriod; periods of 200 and 237 keep the channels out
// of step.
void BM_005289TwoChannels(benchmark::State& state) {
  UseOutputRate();
  const std::vector<uint8_t> wave = Noise(256, 0x0F);
  ss005289 chip;
  chip.Init(3579545, 44100, wave.data(), wave.size(), wave.data(), wave.size());
  for (int c = 0; c < 2; ++c) {
    chip.WriteControl(c, uint8_t(0x2F + 0x40 * c));
    chip.SetLatchedPeriod(c, 200 + 37 * c);
    chip.Trigger(c);
  }
  Slices(state, chip);
}
BENCHMARK(BM_005289TwoChannels);

void BM_SccFiveChannels(benchmark::State& state) {
  UseOutputRate();
  ss051649 chip(ss051649::kTypeSCC);
  chip.Init(1789772, 44100);
  const std::vector<uint8_t> wave = Noise(128);
  // Fills 0x9800 to 0x987F, four waves of 32 bytes; on the SCC the fifth channel shares the fourth
  // one's wave.
  for (int i = 0; i < 128; ++i) chip.Write(0x9800 + uint32_t(i), wave[size_t(i)]);
  for (int c = 0; c < 5; ++c) {
    const int period = 100 + 50 * c;
    // The period is split over two byte registers, low part first: for c = 4 it is 300 = 0x12C, so
    // 0x2C goes to 0x9888 and 0x01 to 0x9889.
    chip.Write(0x9880 + 2 * uint32_t(c), uint8_t(period));
    chip.Write(0x9881 + 2 * uint32_t(c), uint8_t(period >> 8));
    chip.Write(0x988A + uint32_t(c), 15);
  }
  chip.Write(0x988F, 0x1F);
  Slices(state, chip);
}
BENCHMARK(BM_SccFiveChannels);

void BM_007232TwoLoopingChannels(benchmark::State& state) {
  UseOutputRate();
  // A set bit 7 ends a sample, so the mask clears it everywhere and only the last ROM byte gets it
  // back. A channel therefore runs to the end of the ROM before it loops.
  std::vector<uint8_t> rom = Noise(0x20000, 0x7F);
  rom.back() = 0x80;
  ss007232 chip;
  chip.Init(15600, 44100, rom.data(), rom.size(), 0);
  for (int c = 0; c < 2; ++c) {
    const int b = 6 * c;
    chip.Write(b + 0, 0xE0);  // pitch 480
    chip.Write(b + 1, 0x01);
    chip.Write(b + 2, uint8_t(0x10 * c));
    chip.SetChannelVolume(c, 15, 12);
  }
  chip.Write(13, 0x03);
  // Registers 5 and 11 start the two channels, so they are written after pitch, volume and the
  // loop bits in register 13.
  chip.Write(5, 0);
  chip.Write(11, 0);
  Slices(state, chip);
}
BENCHMARK(BM_007232TwoLoopingChannels);

void BM_053260FourChannels(benchmark::State& state) {
  UseOutputRate();
  const std::vector<uint8_t> rom = Noise(0x40000);
  ss053260 chip(0);
  chip.Init(3579545, 44100, rom.data(), rom.size());
  for (int c = 0; c < 4; ++c) {
    // Bank register value c puts a channel at c x 0x10000, so the four banks make up the
    // 0x40000-byte ROM exactly.
    const int b = 8 + 8 * c;
    const int values[8] = {0x00, 0x0F, 0xFF, 0xFF, 0x00, 0x00, c, 0x7F};  // rate 0xF00, 64 KB
    for (int r = 0; r < 8; ++r) chip.Write(b + r, uint8_t(values[r]));
  }
  chip.Write(0x2A, 0xCF);  // all loop, channels 2 and 3 differential
  chip.Write(0x2C, 0x1A);
  chip.Write(0x2D, 0x1A);
  chip.Write(0x2F, 0x02);
  chip.Write(0x28, 0x0F);
  Slices(state, chip);
}
BENCHMARK(BM_053260FourChannels);

void BM_054539EightChannelsWithReverb(benchmark::State& state) {
  UseOutputRate();
  std::vector<uint8_t> rom = Noise(0x100000);
  for (uint8_t& b : rom)
    if (b == 0x80 || b == 0x88) b = 0x7F;  // no end markers
  ss054539 chip(0, 480);
  chip.Init(48000, 44100, rom.data(), rom.size());
  const uint8_t types[8] = {0x00, 0x04, 0x08, 0x00, 0x04, 0x08, 0x20, 0x00};
  for (int c = 0; c < 8; ++c) {
    const int b = 0x20 * c;
    chip.Write(b + 0x01, 0x80 + 0x10 * c);  // pitch 0x8000 .. 0xF000
    chip.Write(b + 0x03, uint8_t(8 * c));
    chip.Write(b + 0x04, 0x24);               // reverb send and decay
    chip.Write(b + 0x05, uint8_t(0x81 + 2 * c));
    chip.Write(b + 0x07, uint8_t(0x20 + c));  // delay
    chip.Write(b + 0x0E, uint8_t(c));         // address c x 0x10000
    chip.Write(0x200 + 2 * c, types[c]);
    chip.Write(0x201 + 2 * c, 1);
  }
  // Keys all eight channels with one bit each, once their registers are complete.
  chip.Write(0x214, 0xFF);
  chip.Write(0x22F, 0x01);
  Slices(state, chip);
}
BENCHMARK(BM_054539EightChannelsWithReverb);

}  // namespace
