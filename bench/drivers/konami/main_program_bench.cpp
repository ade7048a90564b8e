// The boards whose only processor runs the whole game, rendering 60 s of a
// tone: Yie Ar Kung-Fu (a 6809 at 1.152 MHz with a 60 Hz interrupt and a
// 500 Hz NMI, after a four-second boot run) and Ping-Pong (a Z80 whose
// request loop ends each slice at its poll, with a 460 Hz interrupt).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/konami/pingpong_driver.h"
#include "drivers/konami/yiear_driver.h"
#include "tests/drivers/konami/main_program_fixture.h"
#include "titles/driver_config.h"

namespace {

void RenderGame(benchmark::State& state, const std::string& type, const std::vector<uint8_t>& program,
                ssSoundDriver* (*create)(ssIfDriverConfig*), int code) {
  mirl_bench::FixtureTitle title("konami", type, "mainbench", {{"prog.bin", program}}, {{"code", 0, 0, "prog.bin"}});
  mirl_bench::RenderBoard60s(
      state, title, [create](ssDriverConfig* e) { return create(e); }, code);
}

void BM_YieArRender60s(benchmark::State& state) {
  RenderGame(state, "yiear", mainprogramtest::YieArProgram(0x06), &YieArDriver::Create, mainprogramtest::kYieArTone);
}
BENCHMARK(BM_YieArRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PingPongRender60s(benchmark::State& state) {
  RenderGame(state, "pingpong", mainprogramtest::PingPongProgram(), &PingPongDriver::Create,
             mainprogramtest::kPingPongTone);
}
BENCHMARK(BM_PingPongRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
