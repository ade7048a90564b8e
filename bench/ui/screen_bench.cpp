// The screen thread's sampling pass and tick, and one steady frame (meters
// moving, nothing else changed) on the offscreen sprite back end with the
// default skin and a chip of 16 channels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "platform/window.h"
#include "ui/screen.h"

namespace {

// Headless SDL drivers before anything opens a window.
const bool g_headless = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

class BenchChip : public ssSoundChip {
 public:
  static constexpr int kChannels = 16;
  BenchChip() {
    name_ = "BENCH";
    for (int i = 0; i < kChannels; ++i) info[i].SetName("BENCH", i + 1);
    std::memset(regs, 0x55, sizeof regs);
  }
  int GetOutputCount() override { return 0; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_NONE; }
  void Render(void**, unsigned, unsigned) override {}
  int GetChannelCount() override { return kChannels; }
  ssChannelInfo* GetChannelInfo(int channel) override { return &info[channel % kChannels]; }
  int DumpRegisters(uint8_t* dest, int max_len, int) override {
    const int n = max_len < 256 ? max_len : 256;
    std::memcpy(dest, regs, static_cast<size_t>(n));
    return n;
  }
  ssChannelInfo info[kChannels];
  uint8_t regs[256];
};

struct Rig {
  plat::Window window;
  BenchChip chip;
  ssScreen* screen = nullptr;
  Rig() {
    (void)g_headless;
    window.create("bench", 800, 600, nullptr);
    ssSoundTask& task = ssSoundTask::GetInstance();
    ssSettings& s = task.GetSettings();
    s.LoadSkin(MIRL_SKIN_DIR);
    s.display_method = 1;
    s.redraw_slice = 1 << 30;  // the benchmark alone drives the work
    task.AddChip(&chip);
    screen = new ssScreen;
    screen->Init(&window, &task);
    screen->Paint();
  }
  ~Rig() {
    delete screen;
    ssSoundTask::DestroyInstance();
    window.destroy();
  }
  // Every channel keys on now and then, so bars, keys and pans keep moving.
  void Churn(int64_t i) {
    ssChannelInfo& info = chip.info[i % BenchChip::kChannels];
    if (i % 5 == 0) {
      info.note = static_cast<uint8_t>(30 + i % 60);
      info.levels[0] = info.levels[1] = static_cast<uint8_t>(60 + i % 60);
      info.decay = 1;
      info.KeyOn();
    }
    chip.regs[i & 255] ^= 1;
  }
};

void BM_SampleAndTick(benchmark::State& state) {
  Rig rig;
  int64_t i = 0;
  for (auto _ : state) {
    rig.Churn(i++);
    rig.screen->Sample();
    rig.screen->Tick();
  }
}
BENCHMARK(BM_SampleAndTick);

void BM_SteadyFrame(benchmark::State& state) {
  Rig rig;
  int64_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig.Churn(i++);
    rig.screen->Sample();
    rig.screen->Tick();
    state.ResumeTiming();
    rig.screen->Paint();
  }
}
BENCHMARK(BM_SteadyFrame);

}  // namespace
