// Output frames per second of each YM2203 engine and the stereo YM2203 with
// every FM and SSG channel keyed, and of the fmsyn OPNA with the LFO,
// ADPCM-B and the rhythm playing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/engines/fmsyn_opna.h"
#include "sound/fm/ym2203.h"
#include "tests/sound/fm/ym2203/opn_fixture.h"

namespace {

using opntest::KeyChannels;
using opntest::KeySsg;
using opntest::Reg;

// Every output gets room for 1,024 pairs of 32-bit samples, whatever its format, and one call
// renders them all. The item count is frames per call, not multiplied by the number of outputs.
void RenderChip(benchmark::State& state, ssYM2203& chip) {
  constexpr unsigned kFrames = 1024;
  const unsigned n = unsigned(chip.GetOutputCount());
  std::vector<std::vector<int32_t>> bufs(n, std::vector<int32_t>(2 * kFrames));
  std::vector<void*> out(n);
  for (unsigned i = 0; i < n; ++i) out[i] = bufs[i].data();
  for (auto _ : state) {
    chip.Render(out.data(), kFrames, n);
    benchmark::DoNotOptimize(bufs[0].data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}

void BM_YM2203(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  const int engine = int(state.range(0));
  std::unique_ptr<ssYM2203> chip(ssYM2203::Create(1, 2, 0, true, false, engine, ssTaskChipSettings()));
  if (!chip->Init(4000000, 44100)) {
    state.SkipWithError("engine unavailable");
    return;
  }
  KeyChannels(*chip, 0, false);
  KeySsg(*chip);
  RenderChip(state, *chip);
  state.SetLabel(engine == SS_ENGINE_FMSYN ? "fmsyn" : engine == SS_ENGINE_CLASSIC ? "classic" : "fmx");
}
BENCHMARK(BM_YM2203)->ArgName("engine")->Arg(SS_ENGINE_FMSYN)->Arg(SS_ENGINE_CLASSIC)->Arg(SS_ENGINE_FMX);

void BM_Stereo2203(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  ssStereo2203 chip(1, 2, 0, ssTaskChipSettings());
  if (!chip.Init(4000000, 44100)) {
    state.SkipWithError("engine unavailable");
    return;
  }
  chip.SetPan(200);
  KeyChannels(chip, 0, false);
  KeySsg(chip);
  RenderChip(state, chip);
}
BENCHMARK(BM_Stereo2203);

// Rhythm files in a folder of the benchmark's own.
std::string WriteRhythmFiles() {
  const auto dir = std::filesystem::temp_directory_path() / "mirl_bench_rhythm";
  std::filesystem::create_directories(dir);
  for (const char* name : {"BD", "SD", "TOP", "HH", "TOM", "RIM"}) {
    // The body is built first because the RIFF size counts what follows the size field: 36 bytes
    // of headers and 88,200 of samples, 88,236 in all.
    std::string body = "WAVEfmt ";
    // Appends the low `bytes` bytes of v, lowest first, as WAV needs on any host: 44100 (0xAC44)
    // in four bytes becomes 44 AC 00 00.
    auto put = [&body](uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) body += char((v >> (8 * i)) & 0xFF);
    };
    put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(88200, 4), put(2, 2), put(16, 2);
    body += "data";
    const uint32_t samples = 44100;
    put(samples * 2, 4);
    // One second of a sine near 351 Hz; the cast to uint16_t keeps the two's complement bits of
    // negative samples.
    for (uint32_t k = 0; k < samples; ++k) put(uint16_t(int16_t(8000 * std::sin(k * 0.05))), 2);
    std::string file = "RIFF";
    for (int i = 0; i < 4; ++i) file += char((body.size() >> (8 * i)) & 0xFF);
    file += body;
    FILE* f = std::fopen((dir / (std::string("2608_") + name + ".WAV")).c_str(), "wb");
    if (!f) continue;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  return dir.string() + "/";
}

// The rhythm files must exist before Init is given their folder, and they are deleted only after
// the last Mix.
void BM_OPNA(benchmark::State& state) {
  FM::OPNA e;
  const std::string dir = WriteRhythmFiles();
  e.Init(8000000, 44100, false, dir.c_str());
  Reg(e, 0x29, 0x80);
  Reg(e, 0x22, 0x08 | 3);
  KeyChannels(e, 0, true);
  KeyChannels(e, 0x100, true);
  // 32 KB of ADPCM-B noise-like data, repeating.
  Reg(e, 0x100, 0x01);
  Reg(e, 0x101, 0x00);
  // The stop address 0x1FFF counts units of four bytes, so (0x1FFF + 1) * 4 = 0x8000 bytes, the
  // length the upload loop writes.
  Reg(e, 0x104, 0xFF);
  Reg(e, 0x105, 0x1F);
  Reg(e, 0x10C, 0xFF);
  Reg(e, 0x10D, 0xFF);
  Reg(e, 0x100, 0x60);
  uint32_t seed = 1;
  for (int i = 0; i < 0x8000; ++i) {
    // Unsigned overflow wraps, which the generator relies on. The top byte is sent because the low
    // bits repeat with short periods; the first one is 0x41.
    seed = seed * 1103515245 + 12345;
    Reg(e, 0x108, int(seed >> 24));
  }
  Reg(e, 0x101, 0xC0);
  Reg(e, 0x109, 0x00);
  // High byte of the step 0x8000, out of 0x10000: playback advances half a sample per tick of the
  // ADPCM clock.
  Reg(e, 0x10A, 0x80);
  Reg(e, 0x10B, 0x80);
  Reg(e, 0x100, 0x90);
  Reg(e, 0x11, 0x3F);
  for (int i = 0; i < 6; ++i) Reg(e, 0x18 + i, 0xDF);
  constexpr int kFrames = 1024;
  std::vector<int32_t> buf(2 * kFrames);
  // A pass is 1,024 frames, about 23 ms, so the one-second drum samples are struck again long
  // before they end.
  for (auto _ : state) {
    // Keep every instrument sounding.
    Reg(e, 0x10, 0x3F);
    std::fill(buf.begin(), buf.end(), 0);
    e.Mix(buf.data(), kFrames);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
  // Checked after the loop: a run with a source missing still reports its speed, so the label has
  // to mark it.
  state.SetLabel(e.HasRhythm() && e.AdpcmBPlaying() ? "LFO, ADPCM-B, rhythm" : "incomplete");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OPNA);

}  // namespace
