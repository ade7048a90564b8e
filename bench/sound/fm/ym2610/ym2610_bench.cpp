// Output frames per second of the YM2610 on its two engines with its four
// FM channels keyed (LFO on), the six ADPCM-A channels and ADPCM-B playing
// from test-encoded ROMs, and of the YM2612 on its three engines with six
// channels keyed and (classic, fmx) the DAC taking samples.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ym2612.h"
#include "tests/sound/fm/ym2203/opn_fixture.h"
#include "tests/support/adpcma_encoder.h"
#include "tests/support/deltat_encoder.h"

namespace {

using opntest::Reg;

constexpr unsigned kFrames = 1024;

const char* EngineLabel(int engine) {
  return engine == SS_ENGINE_FMX ? "fmx" : engine == SS_ENGINE_CLASSIC ? "classic" : "fmsyn";
}

// The sample ROMs: 96 KB of ADPCM-A, 16 KB for each channel from unit 0;
// 64 KB of ADPCM-B, looped over.
struct Roms {
  std::vector<uint8_t> a, b;
  Roms() {
    adpcma_test::Encoder enc;
    a = enc.encode(adpcma_test::Sine(196608, 1500, 37));
    b = deltat_test::Encode(adpcma_test::Sine(131072, 9000, 91)).bytes;
  }
};

void KeyAdpcm(ssYM2610& chip) {
  Reg(chip, 0x101, 0x3F);
  for (int k = 0; k < 6; ++k) {
    Reg(chip, 0x108 + k, 0xDF);
    Reg(chip, 0x110 + k, k * 0x40);
    Reg(chip, 0x118 + k, 0);
    Reg(chip, 0x120 + k, k * 0x40 + 0x3F);
    Reg(chip, 0x128 + k, 0);
  }
  Reg(chip, 0x100, 0x3F);
  const int writes[][2] = {{0x11, 0xC0}, {0x12, 0}, {0x13, 0}, {0x14, 0xFF}, {0x15, 0},
                           {0x19, 0x00}, {0x1A, 0x60}, {0x1B, 0xFF}, {0x10, 0x90}};
  for (const auto& w : writes) Reg(chip, w[0], w[1]);
}

template <class Chip>
void Render(benchmark::State& state, Chip& chip, void (*each)(Chip&)) {
  std::vector<std::vector<int32_t>> buffers(size_t(chip.GetOutputCount()), std::vector<int32_t>(4 * kFrames));
  std::vector<void*> out;
  for (auto& b : buffers) out.push_back(b.data());
  for (auto _ : state) {
    each(chip);
    chip.Render(out.data(), kFrames, unsigned(out.size()));
    benchmark::DoNotOptimize(buffers[0].data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
  state.SetLabel(EngineLabel(int(state.range(0))));
}

void BM_YM2610(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  static const Roms roms;
  std::unique_ptr<ssYM2610> chip(ssYM2610::Create(1, 2, 0, int(state.range(0)), ssTaskChipSettings()));
  if (!chip->Init(8000000, 44100, roms.a.data(), roms.a.size(), roms.b.data(), roms.b.size())) {
    state.SkipWithError("engine unavailable");
    return;
  }
  Reg(*chip, 0x22, 0x0B);
  opntest::KeyChannels(*chip, 0, true);
  opntest::KeyChannels(*chip, 0x100, true);
  KeyAdpcm(*chip);
  // The ADPCM-A samples last 0.9 s: each slice keys them again.
  Render<ssYM2610>(state, *chip, [](ssYM2610& c) { Reg(c, 0x100, 0x3F); });
}

void BM_YM2612(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  std::unique_ptr<ssYM2612> chip(ssYM2612::Create(1, 2, 0, int(state.range(0)), ssTaskChipSettings(), 0));
  if (!chip->Init(7670453, 44100)) {
    state.SkipWithError("engine unavailable");
    return;
  }
  Reg(*chip, 0x22, 0x0B);
  opntest::KeyChannels(*chip, 0, true);
  opntest::KeyChannels(*chip, 0x100, true);
  Reg(*chip, 0x2B, 0x80);
  // A few DAC samples a slice, as a sound driver streams them.
  Render<ssYM2612>(state, *chip, [](ssYM2612& c) {
    static int v = 0;
    for (int i = 0; i < 8; ++i) Reg(c, 0x2A, (v += 37) & 0xFF);
  });
}

BENCHMARK(BM_YM2610)->ArgNames({"engine"})->Arg(SS_ENGINE_FMSYN)->Arg(SS_ENGINE_FMX);
BENCHMARK(BM_YM2612)->ArgNames({"engine"})->Arg(SS_ENGINE_FMSYN)->Arg(SS_ENGINE_CLASSIC)->Arg(SS_ENGINE_FMX);

}  // namespace
