// Rendering cost of the ADPCM chips: one slice of 735 frames (1/60 s at
// 44.1 kHz) with every voice busy.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/sound/chips/slice_bench.h"
#include "core/sound_task.h"
#include "sound/chips/msm6295.h"
#include "sound/chips/x68_mpcm.h"
#include "sound/chips/x68_pcm8.h"

namespace {

constexpr unsigned kFrames = 735;

// The fixed seed gives the same bytes on every run, so timings of different builds compare like
// with like.
std::vector<uint8_t> Noise(size_t n) {
  std::mt19937 rng(1);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

void BM_Msm6295FourVoices(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  std::vector<uint8_t> rom = Noise(0x40000);
  // Clears the phrase table, 128 entries of 8 bytes, so that noise is not taken for phrase
  // addresses.
  std::fill(rom.begin(), rom.begin() + 0x400, 0);
  // Phrase 1: 0x400..0x3FFFF, long enough for every iteration.
  rom[8] = 0x00, rom[9] = 0x04, rom[10] = 0x00, rom[11] = 0x03, rom[12] = 0xFF, rom[13] = 0xFF;
  ssMSM6295 chip;
  chip.Init(1056000 / 132, 44100, rom.data(), rom.size());
  // Voices that run out start the phrase's data again.
  chip.SetEndCallback([&](ssADPCM& e, int voice, uint32_t, int32_t, uint32_t) {
    // Replays the same range that phrase 1 covers, past the table; without this the voices would
    // fall silent during a long run and the timing would drop.
    e.Play(voice, rom.data() + 0x400, uint32_t(rom.size() - 0x400));
    return true;
  });
  // A command is two bytes on one port, so their order matters: 0x81 selects phrase 1, then 0xF0
  // starts it on all four voices with no attenuation.
  chip.Write(0, 0x81);
  chip.Write(0, 0xF0);
  chipbench::RenderCalls<kFrames>(state, chip);
}
BENCHMARK(BM_Msm6295FourVoices);

void BM_Pcm8EightVoices(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  std::vector<uint8_t> data = Noise(1 << 16);
  ssPCM8 chip;
  chip.Init(44100);
  // Installed before the first Play, so that a voice reaching the end of the 64 KB finds it in
  // place.
  chip.SetEndCallback([&](ssADPCM& e, int voice, uint32_t, int32_t, uint32_t) {
    e.Play(voice, data.data(), uint32_t(data.size()));
    return true;
  });
  for (int v = 0; v < 8; ++v) {
    chip.SetPan(v, 3);
    chip.Play(v, data.data(), uint32_t(data.size()));
  }
  chipbench::RenderCalls<kFrames>(state, chip);
}
BENCHMARK(BM_Pcm8EightVoices);

void BM_MpcmSixteenAdpcmVoices(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  std::vector<uint8_t> data = Noise(1 << 16);
  ssMPCM chip;
  chip.Init(15625, 44100);
  ssMPCMSample s;
  s.type = 0xFF;
  s.key = 0x80;
  s.data = data.data();
  s.length = uint32_t(data.size());
  s.loop_count = 0;
  // The sample is set before the key-on that uses it. No end callback is installed here, so
  // keeping the voices going is left to the sample's own loop settings.
  chip.SetSample(ssMPCM::kAllVoices, s);
  chip.KeyOn(ssMPCM::kAllVoices);
  chipbench::RenderCalls<kFrames>(state, chip);
}
BENCHMARK(BM_MpcmSixteenAdpcmVoices);

}  // namespace
