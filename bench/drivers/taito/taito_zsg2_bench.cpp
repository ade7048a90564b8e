// The ZN board: its FilterOutput with the TMS57002 running a pass-through
// program on filter group 0, in samples per second; and 60 s of the test
// fixture (the sound program keys a ZSG-2 voice on the mailbox code, the
// MN10200 waiting in a branch loop with its interrupt group enabled), as a
// multiple of real time: /0 with the DSP left without a program, /1 with
// the program the sound program loads through port 1.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/board_render.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/taito/taito_zsg2_driver.h"
#include "tests/drivers/taito/zsg2_fixture.h"
#include "tests/dsp/tms57002/harness.h"
#include "titles/driver_config.h"

namespace {

// What the sound program does: enter program load through port 1, load the
// program through the host port, release both load lines.
void LoadPassThrough() {
  using namespace tms57002_test;
  TaitoZSG2Driver::WritePort(1, 0x02);
  const uint32_t words[] = {TMS57002::kInput16, 0, ins(LDMHD, STSI0D, data_at(0)), ins(0, STMSO2), kIdleWord};
  for (uint32_t w : words)
    for (int shift : {16, 8, 0}) cpumem_write8(0xC00000, uint8_t(w >> shift));
  TaitoZSG2Driver::WritePort(1, 0x03);
}

// The board as the tests' title opens it (the sound program left unrun).
mirl_bench::FixtureTitle ZnTitle(const char* archive, bool load_dsp) {
  return mirl_bench::FixtureTitle(
      "taito", "zn", archive,
      {{"sound.bin", zsg2fixture::SoundProgram(load_dsp)}, {"pcm.bin", zsg2fixture::SinePcm()}},
      {{"code", int32_t(zsg2fixture::kProgramAt), 0, "sound.bin"}, {"pcm", 0, 0, "pcm.bin"}});
}

void BM_ZnFilterOutputPassThrough(benchmark::State& state) {
  mirl_bench::FixtureTitle title = ZnTitle("znfilter", false);
  if (!title.Ready(state)) return;
  const mirl_bench::OpenedBoard board(state, title.entry, [](ssDriverConfig* e) { return TaitoZSG2Driver::Create(e); });
  auto* driver = board.driver<TaitoZSG2Driver>();
  if (!driver) return;
  LoadPassThrough();
  constexpr unsigned kFrames = 1024;
  std::vector<int32_t> bufs[4];
  void* out[4] = {};
  for (int i = 0; i < 4; ++i) {
    bufs[i].assign(kFrames, 1000 * (i + 1));
    out[i] = bufs[i].data();
  }
  for (auto _ : state) {
    driver->FilterOutput(0, out, kFrames);
    benchmark::DoNotOptimize(bufs[0][kFrames - 1]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_ZnFilterOutputPassThrough);

void BM_ZnRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title = ZnTitle("znbench", state.range(0) != 0);
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return TaitoZSG2Driver::Create(e); }, zsg2fixture::kToneCode);
}
BENCHMARK(BM_ZnRender60s)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
