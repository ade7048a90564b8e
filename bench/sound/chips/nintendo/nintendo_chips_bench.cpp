// The two chip classes rendering their test fixtures, as multiples of real
// time at 44.1 kHz: the GBS fixture (LR35902 init keying square 1, the play
// routine called by the timer) through ssDMG and the NSF fixture (6502 init
// keying pulse 1, VRC6 pulse keyed too) through ssNESAPU.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/sound_task.h"
#include "sound/chips/dmg.h"
#include "sound/chips/nes_apu.h"
#include "tests/players/nesgb/gbs_image.h"
#include "tests/players/nesgb/nsf_image.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr unsigned kBlock = 1024;

template <typename Chip>
void RenderSecond(benchmark::State& state, Chip& chip, unsigned channels) {
  std::vector<int16_t> out(size_t(kBlock) * channels);
  void* outputs[1] = {out.data()};
  constexpr unsigned kBlocks = (kRate + kBlock - 1) / kBlock;  // about a second
  for (auto _ : state) {
    for (unsigned b = 0; b < kBlocks; ++b) chip.Render(outputs, kBlock, 1);
    benchmark::DoNotOptimize(out.data());
  }
  const double seconds = double(kBlocks) * kBlock / kRate;
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * seconds, benchmark::Counter::kIsRate);
}

void DmgGbsFixture(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
  auto chip = std::make_unique<ssDMG>();
  const std::vector<uint8_t> image = gbstest::PulseImage().bytes();
  if (!chip->Init(image.data(), uint32_t(image.size()), kRate)) return state.SkipWithError("load failed");
  chip->StartSong(0);
  RenderSecond(state, *chip, 2);
}

void NesApuNsfFixture(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = kRate;
  auto chip = std::make_unique<ssNESAPU>();
  nsftest::NsfImage nsf;
  nsf.devices = NSF_DEVICE_VRC6;
  nsf.at(0x8000, nsftest::Writes({{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0xFD}, {0x4003, 0x00},
                                  {0x9000, 0x7F}, {0x9001, 0x8F}, {0x9002, 0x81}}));
  nsf.at(0x8080, {nsftest::RTS});
  const std::vector<uint8_t> image = nsf.bytes();
  if (!chip->Init(image.data(), uint32_t(image.size()), kRate)) return state.SkipWithError("load failed");
  for (int unit = 0; unit <= 6; ++unit) chip->SetMixVolume(unit, 0);
  chip->StartSong(0);
  RenderSecond(state, *chip, 1);
}

}  // namespace

BENCHMARK(DmgGbsFixture)->Unit(benchmark::kMillisecond);
BENCHMARK(NesApuNsfFixture)->Unit(benchmark::kMillisecond);
