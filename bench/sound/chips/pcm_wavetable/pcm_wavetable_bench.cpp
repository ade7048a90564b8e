// Rendering cost of the Namco, Irem and Seta PCM and wavetable chips: one
// slice of 735 frames (1/60 s at 44.1 kHz) with every voice playing.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/c140.h"
#include "sound/chips/c30.h"
#include "sound/chips/c352.h"
#include "sound/chips/ga20.h"
#include "sound/chips/n63701x.h"
#include "sound/chips/x1_010.h"

namespace {

constexpr unsigned kFrames = 735;

// Both limits are inclusive, which lets a caller keep marker values out of the data. The seed is
// fixed, but the mapping of uniform_int_distribution is up to the standard library, so the bytes
// may differ between libraries.
std::vector<uint8_t> Noise(size_t n, uint8_t low = 0, uint8_t high = 255) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> d(low, high);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(d(rng));
  return v;
}

void UseRate() { ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100; }

// Renders one slice per iteration into `outputs` (each of `units` int32
// or int16 values per frame, whatever the chip's layout); `restart` runs
// before each slice and keeps voices that end playing.
template <typename T, typename Restart>
void Slices(benchmark::State& state, ssSoundChip& chip, int outputs, unsigned per_frame,
            Restart restart) {
  // Render receives untyped pointers, so T and per_frame must match the chip's real layout: too
  // small a choice lets it write past the buffer. Interleaved stereo needs 2 x 735 = 1470 values.
  std::vector<std::vector<T>> bufs(outputs, std::vector<T>(per_frame * kFrames));
  std::vector<void*> outs;
  for (auto& b : bufs) outs.push_back(b.data());
  for (auto _ : state) {
    // Runs inside the timed loop, so the cost of checking and restarting voices is part of the
    // result.
    restart();
    chip.Render(outs.data(), kFrames, unsigned(outputs));
    benchmark::DoNotOptimize(bufs[0].data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void C140Voices(benchmark::State& state, int type, uint8_t mode) {
  UseRate();
  std::vector<uint8_t> mem = Noise(0x80000);
  ssC140 chip(type);
  chip.Init(type == ssC140::kC219 ? 43500 : 21333, 44100, mem.data(), mem.size());
  for (int v = 0; v < chip.GetChannelCount(); ++v) {
    const uint32_t r = 16 * v;
    chip.Write(r + 0, 0x40), chip.Write(r + 1, 0x40);
    // Writes 0x3000 + 97 x v, high byte first. The low byte can leave out 0x3000 because that adds
    // nothing to it: v = 3 gives 0x3123, written as 0x31 and 0x23.
    chip.Write(r + 2, uint8_t((0x3000 + 97 * v) >> 8)), chip.Write(r + 3, uint8_t(97 * v));
    chip.Write(r + 4, uint8_t(v & 3));
    chip.Write(r + 8, 0xF0);  // end 0xF000, loop from 0x1000
    chip.Write(r + 10, 0x10);
    // The mode byte keys the voice, so it comes after the other registers.
    chip.Write(r + 5, mode);
  }
  Slices<int32_t>(state, chip, 1, 2, [] {});
}
void BM_C140Linear24Voices(benchmark::State& s) { C140Voices(s, ssC140::kC140Linear19, 0x90); }
// Differs from the linear run only in bit 3 of the mode, so the two results show the cost of
// decoding compressed samples.
void BM_C140Compressed24Voices(benchmark::State& s) { C140Voices(s, ssC140::kC140Linear19, 0x98); }
void BM_C219Sixteen(benchmark::State& s) { C140Voices(s, ssC140::kC219, 0x90); }
BENCHMARK(BM_C140Linear24Voices);
BENCHMARK(BM_C140Compressed24Voices);
BENCHMARK(BM_C219Sixteen);

void BM_C352ThirtyTwoVoices(benchmark::State& state) {
  UseRate();
  std::vector<uint8_t> rom = Noise(0x40000);
  ssC352 chip;
  chip.Init(24576000, 44100, rom.data(), rom.size());
  for (int v = 0; v < ssC352::kVoices; ++v) {
    const uint32_t w = 8 * v;
    chip.Write(w + 0, 0x8060);
    chip.Write(w + 1, 0x4040);
    chip.Write(w + 2, uint16_t(0x0800 + 61 * v));
    // Four banks of 64 KB match the 0x40000-byte ROM.
    chip.Write(w + 4, uint16_t(v & 3));
    chip.Write(w + 5, 0x0100);
    chip.Write(w + 6, 0xF000);
    chip.Write(w + 7, 0x1000);
    // Voices 1, 5, 9 and so on are mu-law (8 of 32) and voices 3, 11, 19 and 27 are noise. The two
    // tests never meet, since v % 8 == 3 implies v % 4 == 3; the other 20 voices play linear
    // samples.
    uint16_t flags = ssC352::kKeyOn | ssC352::kLoop;
    if (v % 4 == 1) flags |= ssC352::kMuLaw;
    if (v % 8 == 3) flags |= ssC352::kNoise;
    chip.Write(w + 3, flags);
  }
  // The key-on flags take effect with this write, so it follows the loop and starts all the voices
  // together.
  chip.Write(ssC352::kKeyTrigger, 0);
  Slices<int32_t>(state, chip, 1, 2, [] {});
}
BENCHMARK(BM_C352ThirtyTwoVoices);

void BM_C30EightVoices(benchmark::State& state) {
  UseRate();
  std::vector<uint8_t> ram = Noise(256);
  ssC30 chip(ssC30::kC30Stereo);
  chip.Init(96000, 44100, ram.data(), ram.size());
  for (int v = 0; v < 8; ++v) {
    const int r = 8 * v;
    chip.Write(r + 1, uint8_t(v << 4));
    chip.Write(r + 2, uint8_t(0x20 + v));
    chip.Write(r + 3, 0x40);
    // Voice 7's register 4 switches voice 0 to noise.
    chip.Write(r + 4, v == 7 ? 0x8C : 0x0C);
    chip.Write(r + 0, 0x0A);
  }
  Slices<int16_t>(state, chip, 1, 2, [] {});
}
BENCHMARK(BM_C30EightVoices);

void BM_N63701XTwoVoices(benchmark::State& state) {
  UseRate();
  // Sample bytes without silence or end marks: the streams run round their
  // banks for ever.
  std::vector<uint8_t> rom = Noise(0x20000, 1, 254);
  // Each 64 KB bank opens with a table of start offsets, high byte first; the first entry of both
  // banks is set to 0x0010.
  rom[0] = 0x00, rom[1] = 0x10;
  rom[0x10000] = 0x00, rom[0x10001] = 0x10;
  ssN63701X chip(0);
  chip.Init(6000000, 44100, rom.data(), rom.size());
  // For each voice the sample is selected first, then the second write plays it. 0x01 is entry 1
  // of bank 0 and 0x21 is entry 1 of bank 1, the bank being in the top three bits.
  chip.Write(0x200, 0x01), chip.Write(0x000, 0xC0);
  chip.Write(0x600, 0x21), chip.Write(0x400, 0x80);
  Slices<int16_t>(state, chip, 1, 1, [] {});
}
BENCHMARK(BM_N63701XTwoVoices);

void BM_GA20FourVoices(benchmark::State& state) {
  UseRate();
  std::vector<uint8_t> rom = Noise(0x100000);
  ssGA20 chip;
  chip.Init(3579545, 44100, rom.data(), rom.size());
  for (int v = 0; v < 4; ++v) {
    const int r = 8 * v;
    // Addresses count in units of 16 bytes: voice 3 has 0x3000, which is byte 0x30000, and the end
    // value 0xFFFF is byte 0xFFFF0, just inside the 1 MB ROM.
    chip.Write(r + 0, 0x00), chip.Write(r + 1, uint8_t(0x10 * v));
    chip.Write(r + 2, 0xFF), chip.Write(r + 3, 0xFF);
    chip.Write(r + 4, uint8_t(200 + 10 * v));
    chip.Write(r + 5, 0xC0);
  }
  // The set-up loop keys nothing, so the first call of this lambda starts the voices and later
  // calls restart those that have ended.
  Slices<int32_t>(state, chip, 1, 2, [&] {
    for (int v = 0; v < 4; ++v)
      if (!chip.IsPlaying(v)) chip.Write(8 * v + 6, 1);
  });
}
BENCHMARK(BM_GA20FourVoices);

void X1Voices(benchmark::State& state, bool wavetable) {
  UseRate();
  std::vector<uint8_t> rom = Noise(0x100000);
  ssX1_010 chip;
  chip.Init(16000000, 44100, rom.data(), rom.size());
  // Starts at 128 because the 16 voices' 8 registers each fill the addresses below it. The factor
  // 37 is odd, so any 256 consecutive addresses get all 256 byte values.
  for (int a = 128; a < ssX1_010::kRamSize; ++a) chip.Write(uint32_t(a), uint8_t(a * 37));
  for (int v = 0; v < ssX1_010::kVoices; ++v) {
    const int r = 8 * v;
    // The same registers mean different things in the two modes. For PCM, 4 and 5 bound the sample
    // in 4 KB steps, the end counted back from 1 MB, so voice 15 plays from 0xF000 to the end of
    // the ROM. For wavetables, 5 is the envelope number; it starts at 1 because envelope 0 would
    // lie over the voice registers.
    chip.Write(r + 1, wavetable ? uint8_t(v) : 0x9C);
    chip.Write(r + 2, uint8_t(0x10 + v));
    chip.Write(r + 3, wavetable ? 0x01 : 0x00);
    chip.Write(r + 4, wavetable ? 0x20 : uint8_t(v));
    chip.Write(r + 5, wavetable ? uint8_t(1 + v) : 0x00);
  }
  const uint8_t key = wavetable ? ssX1_010::kKeyOn | ssX1_010::kWavetable : ssX1_010::kKeyOn;
  for (int v = 0; v < ssX1_010::kVoices; ++v) chip.Write(uint32_t(8 * v), key);
  // Left and right are separate buffers here, hence two outputs of one value per frame. The
  // restart writes the same key value as the set-up, so a voice stays in its mode.
  Slices<int32_t>(state, chip, 2, 1, [&] {
    for (int v = 0; v < ssX1_010::kVoices; ++v)
      if (!chip.IsPlaying(v)) chip.Write(uint32_t(8 * v), key);
  });
}
void BM_X1_010SixteenPcmVoices(benchmark::State& s) { X1Voices(s, false); }
void BM_X1_010SixteenWavetableVoices(benchmark::State& s) { X1Voices(s, true); }
BENCHMARK(BM_X1_010SixteenPcmVoices);
BENCHMARK(BM_X1_010SixteenWavetableVoices);

}  // namespace
