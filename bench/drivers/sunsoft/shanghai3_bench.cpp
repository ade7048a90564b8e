// Shanghai III's fixture game rendering 60 s of output with its tune
// playing: the 68000 run in four-sample steps, reported as a multiple of
// real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/sunsoft/shanghai3_driver.h"
#include "tests/drivers/sunsoft/shanghai3_fixture.h"
#include "titles/driver_config.h"

namespace {

// One byte lane of the program: the even bytes or the odd ones.
std::vector<uint8_t> Lane(const std::vector<uint8_t>& program, int odd) {
  std::vector<uint8_t> lane(program.size() / 2);
  for (size_t i = 0; i < lane.size(); ++i) lane[i] = program[2 * i + odd];
  return lane;
}

void BM_Shanghai3Render60s(benchmark::State& state) {
  const std::vector<uint8_t> game = shanghai3test::Game();
  mirl_bench::FixtureTitle title("sunsoft", "shangha3", "sh3bench",
                                 {{"even.bin", Lane(game, 0)}, {"odd.bin", Lane(game, 1)}},
                                 {{"code", 0, 0, "even.bin"}, {"code", 1, 0, "odd.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return Shanghai3Driver::Create(e); }, 1);
}
BENCHMARK(BM_Shanghai3Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
