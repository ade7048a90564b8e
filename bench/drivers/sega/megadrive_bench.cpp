// The two-processor Mega Drive player on its synthetic "aburner" cartridge:
// 60 s of the PSG tone as a multiple of real time, and Open with a boot run
// that uses the whole 24,000,000 cycles (a cartridge that never reaches an
// idle loop) as wall time. The Z80-only player on a generic cartridge whose
// sound program streams a sawtooth through the YM2612's DAC (register 0x2A)
// with only a short delay loop between samples: 60 s as a multiple of real
// time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "core/sound_task.h"
#include "drivers/sega/megadrive_m68k_driver.h"
#include "drivers/sega/megadrive_z80_driver.h"
#include "tests/drivers/sega/megadrive_fixture.h"
#include "tests/drivers/sega/megadrive_z80_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

bool WriteCartridge(mirl_test::UserSetup& user, const std::string& name, const std::vector<uint8_t>& cart) {
  user.Config("data_dir", user.root()).UseAsProfile();
  return mirl_test::WriteZip(user.file(name + ".zip"), {{"cart.bin", cart}});
}

ssDriverConfig EntryFor(const std::string& type, const std::string& archive) {
  ssDriverConfig entry;
  entry.driver = "megadrive";
  entry.driverType = type;
  entry.archive = archive;
  entry.roms = {{"code", 0, 0, "cart.bin"}};
  return entry;
}

void BM_MegaDriveRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  if (!WriteCartridge(user, "mdbench", mdtest::AburnerCartridge())) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry = EntryFor("aburner", "mdbench");
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return MegaDriveM68kAndZ80Driver::Create(e); }, 1);
}
BENCHMARK(BM_MegaDriveRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MegaDriveBootRun(benchmark::State& state) {
  // Reset parks the 68000 in a masked loop: the boot run goes the whole way.
  boardtest::Image p(0x10000);
  p.at(0).long_be(0x00FFFE00).long_be(0x200);
  p.at(0x200).words({0x46FC, 0x2700, 0x60FE});
  mirl_test::UserSetup user;
  if (!WriteCartridge(user, "mdboot", p.bytes)) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry = EntryFor("bk1", "mdboot");
  for (auto _ : state) {
    ssSoundTask::DestroyInstance();
    ssSoundTask& task = ssSoundTask::GetInstance();
    if (!task.ChangeDriver([&] { return MegaDriveM68kAndZ80Driver::Create(&entry); }, &entry)) {
      state.SkipWithError("the title did not open");
      break;
    }
    state.PauseTiming();
    task.ChangeDriver(nullptr, nullptr);
    state.ResumeTiming();
  }
  ssSoundTask::DestroyInstance();
}
BENCHMARK(BM_MegaDriveBootRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MegaDriveZ80DacRender60s(benchmark::State& state) {
  constexpr uint32_t kTop = 0x10000;
  mirl_test::UserSetup user;
  if (!WriteCartridge(user, "mdz80bench", mdz80test::DacCartridge(kTop))) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry = EntryFor("generic_z80", "mdz80bench");
  entry.SetOption("topaddr", static_cast<int>(kTop));
  entry.SetOption("data1", 0);
  entry.SetOption("size1", 0x100);
  entry.SetOption("reqaddr", 0x1F00);
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return MegaDriveZ80Driver::Create(e); }, 1);
}
BENCHMARK(BM_MegaDriveZ80DacRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
