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
//   V30      PC-88VA, clockmul 32 (CLI; JMP $)
//   68000    Mega Drive, sub_divs 1, the Z80 at the 68000's master clock
//            (MOVE #$2700,SR; BRA *, the Z80 released on DI; JR $)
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
#include "drivers/pcmachines/pc88va_driver.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "drivers/pcmachines/pcat_driver.h"
#include "drivers/sega/megadrive_m68k_driver.h"
#include "tests/drivers/pcengine/runaway_rip.h"
#include "tests/drivers/sega/megadrive_fixture.h"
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

void BM_RunawayV30Pc88va(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  ssDriverConfig entry;
  if (!CodeEntry(user, entry, "pc88va", "opn", {0xFA, 0xEB, 0xFE}, 0x600)) return state.SkipWithError("no archive");
  entry.SetOption("clockmul", 32);
  RenderRunaway(state, entry, [](ssDriverConfig* e) { return PC88VA::Create(e); });
}
BENCHMARK(BM_RunawayV30Pc88va)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Runaway68000MegaDrive(benchmark::State& state) {
  // Reset vectors, then: interrupts masked, the Z80's DI; JR $ put in its
  // RAM, the Z80 given the bus (0xA11100 = 0) and the 68000 left on BRA *.
  boardtest::Image p(0x10000);
  p.at(0).long_be(0x00FFFE00).long_be(0x200);
  p.at(0x200).words({0x46FC, 0x2700,                          // MOVE #$2700,SR
                     0x13FC, 0x00F3, 0x00A0, 0x0000,          // MOVE.B #$F3,$A00000
                     0x13FC, 0x0018, 0x00A0, 0x0001,          // MOVE.B #$18,$A00001
                     0x13FC, 0x00FE, 0x00A0, 0x0002,          // MOVE.B #$FE,$A00002
                     0x33FC, 0x0000, 0x00A1, 0x1100,          // MOVE.W #0,$A11100
                     0x60FE});                                // BRA *
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  ssDriverConfig entry;
  if (!CodeEntry(user, entry, "megadrive", "bk1", p.bytes, 0)) return state.SkipWithError("no archive");
  entry.SetOption("sub_divs", 1);
  RenderRunaway(state, entry, [](ssDriverConfig* e) { return MegaDriveM68kAndZ80Driver::Create(e); });
}
BENCHMARK(BM_Runaway68000MegaDrive)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
