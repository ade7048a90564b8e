// A program that runs away (interrupts masked, then a jump to itself) on a
// board of each processor family, with the option that multiplies the
// processor's work per step at the largest value it accepts: 2 s of output
// rendered per iteration, reported as a multiple of real time in the
// rendering thread's processor time (x_realtime_cpu; wall time, which a
// loaded machine stretches, as x_realtime). No option may make such a
// program cost more than half its time: x_realtime_cpu stays at 2 or above.
//
//   Z80      MSX machine, clock_mul 16 (DI; JR $)
//   HuC6280  HES rip, cpuclock 8 x 7.16 MHz (SEI; BRA $)
//   80286    PC-9801, clockmul 512 (CLI; JMP $)
//   IA-32    PC/AT, clockmul 64 (CLI; JMP $)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "core/sound_task.h"
#include "drivers/msx/msx_driver.h"
#include "drivers/pcengine/hes_driver.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "drivers/pcmachines/pcat_driver.h"
#include "tests/drivers/pcengine/runaway_rip.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

constexpr double kSeconds = 2.0;

void RenderRunaway(benchmark::State& state, ssDriverConfig& entry,
                   const std::function<ssSoundDriver*(ssDriverConfig*)>& create) {
  mirl_bench::RenderBoard(state, entry, create, 1, kSeconds, {}, true);
}

// A title whose one "code" member is the program, loaded at `at`.
bool CodeEntry(mirl_test::UserSetup& user, ssDriverConfig& entry, const char* family, const char* type,
               const std::vector<uint8_t>& program, int at) {
  if (!mirl_test::WriteZip(user.root() + "/runaway.zip", {{"prog.bin", program}})) return false;
  entry.driver = family;
  entry.driverType = type;
  entry.archive = "runaway";
  entry.roms = {{"code", at, 0, "prog.bin"}};
  return true;
}

void BM_RunawayZ80Msx(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  ssDriverConfig entry;
  if (!CodeEntry(user, entry, "msx", "generic", {0xF3, 0x18, 0xFE}, 0x0400)) return state.SkipWithError("no archive");
  entry.SetOption("clock_mul", static_cast<int>(MsxDriver::kMaxClockMul));
  RenderRunaway(state, entry, [](ssDriverConfig* e) { return MsxDriver::Create(e); });
}
BENCHMARK(BM_RunawayZ80Msx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunawayHuC6280Hes(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.UseAsProfile();
  std::vector<uint8_t> rip = hestest::RunawayHesFile();
  rip[0x20] = 0x78;  // SEI, then BRA to itself
  rip[0x21] = 0x80;
  rip[0x22] = 0xFE;
  const std::string path = user.root() + "/runaway.hes";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(rip.data(), 1, rip.size(), f);
    std::fclose(f);
  }
  ssDriverConfig entry(true);
  entry.driver = "pcengine";
  entry.driverType = "hes";
  entry.archive = path;
  entry.SetOption("cpuclock", HesDriver::kMaxClock);
  RenderRunaway(state, entry, [](ssDriverConfig* e) { return HesDriver::Create(e); });
}
BENCHMARK(BM_RunawayHuC6280Hes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Runaway80286Pc98(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  ssDriverConfig entry;
  if (!CodeEntry(user, entry, "pc98vx", "opn", {0xFA, 0xEB, 0xFE}, 0x600)) return state.SkipWithError("no archive");
  entry.SetOption("clockmul", 512);
  RenderRunaway(state, entry, [](ssDriverConfig* e) { return PC98VX::Create(e); });
}
BENCHMARK(BM_Runaway80286Pc98)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunawayIa32PcAt(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  ssDriverConfig entry;
  if (!CodeEntry(user, entry, "pcat", "beep", {0xFA, 0xEB, 0xFE}, 0x600)) return state.SkipWithError("no archive");
  entry.SetOption("clockmul", 64);
  RenderRunaway(state, entry, [](ssDriverConfig* e) { return PCAT::Create(e); });
}
BENCHMARK(BM_RunawayIa32PcAt)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
