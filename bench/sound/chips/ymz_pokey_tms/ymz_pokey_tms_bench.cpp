// Output frames per second of the YMZ280B with eight ADPCM voices, the
// POKEY with four channels on 17-bit noise, and the TMS5220 speaking.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/chips/pokey.h"
#include "sound/chips/tms5220.h"
#include "sound/chips/ymz280b.h"

namespace {

void BM_YMZ280B_EightAdpcmVoices(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  const std::vector<uint8_t> rom = chipbench::RandomBytes(0x80000);
  ssYMZ280B chip;
  chip.Init(16934400, 44100, rom.data(), uint32_t(rom.size()), nullptr);
  const auto reg = [&](uint8_t r, uint8_t v) {
    chip.Write(0, r);
    chip.Write(1, v);
  };
  reg(0xFF, 0x80);
  for (int v = 0; v < 8; ++v) {
    const uint8_t b = uint8_t(4 * v);
    const uint32_t start = 0x10000 * uint32_t(v);
    reg(uint8_t(0x20 + b), uint8_t(start >> 16));  // start
    reg(uint8_t(0x21 + b), uint8_t(start >> 16));  // loop start
    reg(uint8_t(0x22 + b), uint8_t((start >> 16) + 1));  // loop end
    reg(uint8_t(0x23 + b), uint8_t((start >> 16) + 1));  // stop
    reg(b, uint8_t(0x80 + 16 * v));
    reg(uint8_t(b + 2), 0xC0);
    reg(uint8_t(b + 3), uint8_t(v * 2));
    reg(uint8_t(b + 1), 0xB0);  // key, ADPCM, loop
  }
  chipbench::RenderSlices(state, chip);
}
BENCHMARK(BM_YMZ280B_EightAdpcmVoices);

void BM_POKEY_FourNoiseChannels(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  ssPokey chip(0, 0);
  chip.Init(1789772, 44100);
  chip.Write(POKEY_AUDCTL, 0x00);  // 17-bit polynomial, 64 kHz clock
  for (int c = 0; c < 4; ++c) {
    chip.Write(uint32_t(2 * c), uint8_t(0x02 + 5 * c));
    chip.Write(uint32_t(2 * c + 1), 0x08);  // 5-bit gated 17-bit noise, volume 8
  }
  chipbench::RenderSlices(state, chip);
}
BENCHMARK(BM_POKEY_FourNoiseChannels);

// One voiced frame and ten repeat frames: 160 bits, so the bytes can be
// sent round and round. Fields go most significant bit first, from bit 0 of
// each byte.
std::vector<uint8_t> SpeechLoop() {
  std::vector<uint8_t> bytes;
  int bit = 0;
  const auto put = [&](int value, int bits) {
    for (int b = bits - 1; b >= 0; --b) {
      if (bit == 0) bytes.push_back(0);
      bytes.back() |= uint8_t(((value >> b) & 1) << bit);
      bit = (bit + 1) & 7;
    }
  };
  const int k[10] = {10, 20, 5, 9, 6, 8, 7, 4, 4, 4};
  const int k_bits[10] = {5, 5, 4, 4, 4, 4, 4, 3, 3, 3};
  put(11, 4), put(0, 1), put(30, 6);
  for (int j = 0; j < 10; ++j) put(k[j], k_bits[j]);
  for (int f = 0; f < 10; ++f) put(11, 4), put(1, 1), put(32 + f, 6);
  return bytes;
}

void BM_TMS5220_Speaking(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  ssTMS5220 chip;
  chip.Init(640000, 44100);
  const std::vector<uint8_t> data = SpeechLoop();
  size_t next = 0;
  std::vector<int16_t> out(chipbench::kSlice);
  void* outs[1] = {out.data()};
  chip.Write(0, 0x60);
  for (auto _ : state) {
    // Keep it talking: a new command when it stopped, data while it takes it.
    if (tms5220_buffer_empty(chip.GetCore()) && !chip.GetCore()->speak_external) chip.Write(0, 0x60);
    while (chip.IsReady()) chip.Write(0, data[next++ % data.size()]);
    chip.Render(outs, chipbench::kSlice, 1);
    if (!chip.GetCore()->talking) state.SkipWithError("speech stopped");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * chipbench::kSlice);
}
BENCHMARK(BM_TMS5220_Speaking);

}  // namespace
