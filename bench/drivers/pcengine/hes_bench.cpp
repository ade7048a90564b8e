// A HES rip whose init routine never returns (BRA to itself) rendering 60 s
// of output: each step runs only its share of the 7.16 MHz clock, so the
// figure is the HuC6280 core at the console's speed, as a multiple of real
// time (a step used to run a whole emulated second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/pcengine/hes_driver.h"
#include "tests/support/user_setup.h"
#include "titles/driver_config.h"

namespace {

// Header: init 0xE000 (MPR7 = 0, physical 0), the I/O page in bank 0; one
// data block at physical 0 holding BRA -2.
std::vector<uint8_t> RunawayRip() {
  std::vector<uint8_t> f(0x20 + 0x2000, 0xEA);
  const uint8_t head[0x20] = {'H', 'E', 'S', 'M', 0, 0, 0x00, 0xE0, 0xFF, 0xF8, 0, 0, 0, 0, 0, 0,
                              'D', 'A', 'T', 'A', 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(head), std::end(head), f.begin());
  f[0x20] = 0x80;  // BRA -2
  f[0x21] = 0xFE;
  return f;
}

void BM_HesRunawayRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.UseAsProfile();
  const std::string path = user.root() + "/runaway.hes";
  const std::vector<uint8_t> rip = RunawayRip();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(rip.data(), 1, rip.size(), f);
    std::fclose(f);
  }
  ssDriverConfig entry(true);
  entry.driver = "pcengine";
  entry.driverType = "hes";
  entry.archive = path;
  mirl_bench::RenderBoard60s(state, entry, [](ssDriverConfig* e) { return HesDriver::Create(e); }, 0);
}
BENCHMARK(BM_HesRunawayRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
