// The PC-9801 player's end-to-end fixture (the 26K program keying the
// YM2203 from song slot 5, timer A at about 100 Hz on line 12) rendering
// 60 s of output, reported as a multiple of real time, on the plain
// PC-9801 (model 100, requests run inside Play) and the PC-9801VX (110).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "titles/driver_config.h"

namespace {

std::vector<uint8_t> Program() {
  std::ifstream in(std::string(PCMACHINES_PROGRAMS_DIR) + "/opn_player.bin", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_PC98VXRender60s(benchmark::State& state) {
  const std::vector<uint8_t> program = Program();
  if (program.empty()) return state.SkipWithError("the player program was not built");
  const std::vector<uint8_t> song = {0x10, 0x2C};  // F-number 0x410, block 5
  mirl_bench::FixtureTitle title(state.range(0) == 100 ? "pc98" : "pc98vx", "opn", "pc98bench",
                                 {{"player.bin", program}, {"song5.bin", song}},
                                 {{"code", 0x600, 0, "player.bin"}, {"bgm", 5, 0, "song5.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return PC98VX::Create(e); }, 5);
}
BENCHMARK(BM_PC98VXRender60s)->Arg(100)->Arg(110)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
