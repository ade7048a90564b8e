// The "msm5232_ym2dac" board rendering 60 s of output with a YM2149 tone
// sounding and the 1,200 Hz board tick raising the Z80's interrupt (the
// board's busiest timer), reported as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/taito/taito5232_driver.h"
#include "tests/drivers/board_fixture.h"
#include "titles/driver_config.h"

namespace {

constexpr int kCode = 0x21;

// IM 1 with an interrupt handler that only returns; the NMI handler keys
// tone A of YM2149 #0 for code 21h.
std::vector<uint8_t> Program() {
  boardtest::Image p(0xC000);
  p.emit({0xF3, 0x31, 0x00, 0xC8, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xFB, 0xED, 0x4D});
  p.at(0x0066)
      .emit({0xF5, 0x3A, 0x00, 0xD0})
      .emit(boardtest::Z80IfA(kCode, boardtest::Z80WritesStore(boardtest::AyToneWrites(250), 0xC800, 0xC801)))
      .emit({0xF1, 0xED, 0x45});
  return p.bytes;
}

void BM_Taito5232Render60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title("taito", "msm5232_ym2dac", "msmbench", {{"prog.bin", Program()}},
                                 {{"code", 0, 0, "prog.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return Taito5232Driver::Create(e); }, kCode);
}
BENCHMARK(BM_Taito5232Render60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
