// The Double Dragon test title (the HD6309 idling between IRQs, the YM2151
// tone and two MSM5205s) rendering 60 s of output, reported as a multiple
// of real time.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/board_render.h"
#include "drivers/technos/ddragon_driver.h"
#include "tests/drivers/technos/technos_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_DoubleDragonRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("technos", "ddragon", "ddbench",
                                 {{"prog.bin", technostest::DoubleDragonToneProgram()}}, {{"code", 0, 0, "prog.bin"}});
  // The program unmasks its IRQ in its first slice: the code goes in after
  // it, once a run (the seconds left grow again when a run starts).
  bool played = false;
  double last_left = 0;
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return DoubleDragonDriver::Create(e); }, 0x10,
      [&played, &last_left](ssSoundDriver* d, double left) {
        if (left > last_left) played = false;
        last_left = left;
        if (!played) played = d->Play(0x10);
      });
}
BENCHMARK(BM_DoubleDragonRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
