// The X68000 player on its stand-in image with the MFP: the YM2151 tone with
// its timer A interrupting through the MFP's channel 3 (about 61 Hz) and the
// MFP's timer A counting display pulses, 60 s of output, reported as a
// multiple of real time.
#include <benchmark/benchmark.h>

#include "bench/support/board_render.h"
#include "drivers/sharp/x68k_driver.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "titles/driver_config.h"

namespace {

void BM_X68kMfpRender60s(benchmark::State& state) {
  auto init = [](x68ktest::Asm& a) {
    a.opm(0x10, 0x00).opm(0x11, 0x00).opm(0x14, 0x15);  // YM2151 timer A with its interrupt
    a.move_l_d(0, 0x6C).move_l_d(1, 1).move_l_a(1, 0x3080).move_b(0x2F, X68kDriver::kServiceCall);
  };
  mirl_bench::FixtureTitle title("x68k", "generic", "x68bench", {{"prog.bin", x68ktest::GenericProgram(init)}},
                                 {{"code", 0, 0, "prog.bin"}});
  title.Option("mfp", 1);
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return X68kDriver::Create(e); }, 1);
}
BENCHMARK(BM_X68kMfpRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
