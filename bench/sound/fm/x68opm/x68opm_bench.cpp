// Frames rendered per second by the x68opm engine (directly and through its
// YM2151 adaptor) and by the library adaptor over the stand-in library, all
// eight channels keyed with four operators each and the LFO running.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "core/sound_task.h"
#include "sound/fm/engines/x68opm.h"
#include "sound/fm/ym2151_x68opm.h"

namespace {

constexpr uint32_t kClock = 3579545;
constexpr unsigned kSlice = 735;  // one 60 Hz frame at 44.1 kHz

// Eight sustained four-operator voices (connection 4, feedback 5) with
// vibrato and tremolo.
void Program(const std::function<void(int, int)>& reg) {
  reg(0x18, 0xC8);
  reg(0x19, 0x40);
  reg(0x19, 0x80 | 0x20);
  reg(0x1B, 2);
  for (int c = 0; c < 8; ++c) {
    reg(0x20 + c, 0xC0 | (5 << 3) | 4);
    reg(0x28 + c, 0x3A + 4 * c);
    reg(0x38 + c, 0x31);
    for (int op = 0; op < 32; op += 8) {
      reg(0x40 + op + c, 1 + (op >> 3));
      reg(0x60 + op + c, op & 8 ? 10 : 30);
      reg(0x80 + op + c, 31);
      reg(0xA0 + op + c, 0x80);
      reg(0xC0 + op + c, 0);
      reg(0xE0 + op + c, 0x0F);
    }
    reg(0x08, 0x78 | c);
  }
}

void BM_X68OpmEngine(benchmark::State& state) {
  x68opm_holder h;
  x68opm_start(&h, 44100, 1, 5, 0);
  x68opm_opm_clock(&h, kClock);
  x68opm_reset(&h);
  Program([&](int r, int v) {
    x68opm_opm_reg(&h, r);
    x68opm_opm_poke(&h, v);
  });
  std::vector<int16_t> buf(2 * kSlice);
  for (int i = 0; i < 4; ++i) x68opm_get_pcm(&h, buf.data(), int(kSlice));  // the queue drains
  for (auto _ : state) {
    x68opm_get_pcm(&h, buf.data(), int(kSlice));
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSlice);
  x68opm_free(&h);
}
BENCHMARK(BM_X68OpmEngine);

void RenderChip(benchmark::State& state, ssYM2151& chip) {
  chip.Init(kClock, 44100);
  Program([&](int r, int v) {
    chip.Write(0, r);
    chip.Write(1, v);
  });
  std::vector<int32_t> buf(2 * kSlice);
  void* outs[1] = {buf.data()};
  for (int i = 0; i < 4; ++i) chip.Render(outs, kSlice, 1);
  for (auto _ : state) {
    chip.Render(outs, kSlice, 1);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSlice);
}

void BM_X68OpmAdaptor(benchmark::State& state) {
  ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
  ssym2151_x68opm chip(1, 2, 0, ssTaskChipSettings());
  RenderChip(state, chip);
}
BENCHMARK(BM_X68OpmAdaptor);

void BM_X68OpmLibraryAdaptor(benchmark::State& state) {
  auto& s = ssSoundTask::GetInstance().GetSettings();
  s.sampling_rate = 44100;
  s.x68opm_dll = X68OPM_FAKE_PATH;
  ssym2151_x68opmdll chip(1, 2, 0, ssTaskChipSettings());
  if (!chip.IsLibraryLoaded()) state.SkipWithError("stand-in library not found");
  RenderChip(state, chip);
  s.x68opm_dll = "X68Opm.dll";
}
BENCHMARK(BM_X68OpmLibraryAdaptor);

}  // namespace
