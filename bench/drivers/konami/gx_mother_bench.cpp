// The System GX board's FilterOutput with the TMS57002 running a
// pass-through program on filter group 0, in samples per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/board_render.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/konami/gx_mother_driver.h"
#include "tests/drivers/konami/k054539_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"
#include "tests/dsp/tms57002/harness.h"
#include "titles/driver_config.h"

namespace {

constexpr uint32_t kDspData = 0x300001, kDspControl = 0x500001;

// What the sound program does: start the DSP (bit 4 falls), load the
// program under the program-load line, then let it run.
void LoadPassThrough() {
  using namespace tms57002_test;
  cpumem_write8(kDspControl, 0x0C);
  cpumem_write8(kDspControl, 0x08);
  const uint32_t words[] = {TMS57002::kInput16, 0, ins(LDMHD, STSI0D, data_at(0)), ins(0, STMSO0), kIdleWord};
  for (uint32_t w : words)
    for (int shift : {16, 8, 0}) cpumem_write8(kDspData, uint8_t(w >> shift));
  cpumem_write8(kDspControl, 0x1C);
}

// The board as the tests' title opens it (the sound program left unrun).
void BM_GxFilterOutputPassThrough(benchmark::State& state) {
  std::vector<mirl_test::Member> files = konamitest::ProgramFiles("systemgx");
  files.push_back({"pcm.bin", k054539test::SquarePcm()});
  std::vector<ssRomEntry> roms;
  for (const boardtest::Rom& r : konamitest::ProgramRoms("systemgx")) roms.push_back({r.region, r.offset, 0, r.file});
  mirl_bench::FixtureTitle title("konami", "systemgx", "gxfilter", files, roms);
  if (!title.Ready(state)) return;
  const mirl_bench::OpenedBoard board(state, title.entry, [](ssDriverConfig* e) { return GxMotherDriver::Create(e); });
  auto* driver = board.driver<GxMotherDriver>();
  if (!driver) return;
  LoadPassThrough();
  if (!driver->IsDspStarted()) {
    state.SkipWithError("the DSP did not start");
    return;
  }
  constexpr unsigned kFrames = 1024;
  std::vector<int32_t> bufs[4];
  for (int i = 0; i < 4; ++i) bufs[i].assign(kFrames, 1000 * (i + 1));
  void* out[4] = {bufs[0].data(), bufs[1].data(), bufs[2].data(), bufs[3].data()};
  for (auto _ : state) {
    driver->FilterOutput(0, out, kFrames);
    benchmark::DoNotOptimize(bufs[0][kFrames - 1]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_GxFilterOutputPassThrough);

}  // namespace
