// The screen thread's sampling pass and tick, and frames on the offscreen
// sprite back end with the default skin and a chip of 16 channels: a steady
// frame (meters moving, nothing else changed), a frame where only the
// register page and the processor view change (a title open and stopped
// whose processor runs), and one with nothing new to show. SDL's software
// renderer draws them unless the caller chose another, so that the figures
// are the screen's own and not those of an OpenGL emulated on the processor.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "cpu/env/cpu_info.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "platform/window.h"
#include "tests/support/z80_ram.h"
#include "ui/screen.h"

namespace {

// Headless SDL drivers before anything opens a window.
const bool g_headless = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_RENDER_DRIVER", "software", 0);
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

// A Z80 counting in A, B and HL.
struct CountingZ80 {
  mirl_test::Z80Ram board;
  CountingZ80() {
    board.load(0, {
                      0x31, 0x00, 0xF0,  // LD SP,F000h
                      0x3C,              // INC A      (at 03h)
                      0x04,              // INC B
                      0x23,              // INC HL
                      0x18, 0xFA,        // JR 03h
                  });
    cpu_clear_context(z80_info);
    cpu_get_info(z80_info, CPU_INFO_INIT).init(0, 0, nullptr, nullptr);
    z80_reset();
  }
};

// The processor's registers and the chip's register page change, the
// channels stay as they are.
void BM_FrameRegisterPanelChanging(benchmark::State& state) {
  CountingZ80 z80;
  Rig rig;
  ssSoundTask::GetInstance().GetDriverInfo()->SetCpus(driver_cpu::kZ80);
  for (int k = 0; k < 3; ++k) {
    rig.screen->NotifyRendered();
    rig.screen->Sample();
    rig.screen->Tick();
    rig.screen->Paint();
  }
  int64_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    z80_execute(40);
    rig.chip.regs[i & 255] ^= 1;
    rig.screen->NotifyRendered();
    rig.screen->Sample();
    rig.screen->Tick();
    ++i;
    state.ResumeTiming();
    rig.screen->Paint();
  }
}
BENCHMARK(BM_FrameRegisterPanelChanging);

// Nothing new: the frame a window repaint (an expose) asks for.
void BM_UnchangedFrame(benchmark::State& state) {
  Rig rig;
  rig.screen->Paint();
  for (auto _ : state) rig.screen->Paint();
}
BENCHMARK(BM_UnchangedFrame);

}  // namespace
