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
#include "titles/driver_config.h"

namespace {

// A cartridge title of the "megadrive" family.
mirl_bench::FixtureTitle Cartridge(const std::string& type, const std::string& archive,
                                   const std::vector<uint8_t>& cart) {
  return mirl_bench::FixtureTitle("megadrive", type, archive, {{"cart.bin", cart}}, {{"code", 0, 0, "cart.bin"}});
}

void BM_MegaDriveRender60s(benchmark::State& state) {
  mirl_bench::FixtureTitle title = Cartridge("aburner", "mdbench", mdtest::AburnerCartridge());
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return MegaDriveM68kAndZ80Driver::Create(e); }, 1);
}
BENCHMARK(BM_MegaDriveRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MegaDriveBootRun(benchmark::State& state) {
  // Reset parks the 68000 in a masked loop: the boot run goes the whole way.
  boardtest::Image p(0x10000);
  p.at(0).long_be(0x00FFFE00).long_be(0x200);
  p.at(0x200).words({0x46FC, 0x2700, 0x60FE});
  mirl_bench::FixtureTitle title = Cartridge("bk1", "mdboot", p.bytes);
  if (!title.Ready(state)) return;
  mirl_bench::OpenBoard(
      state, title.entry, [](ssDriverConfig* e) { return MegaDriveM68kAndZ80Driver::Create(e); }, true);
}
BENCHMARK(BM_MegaDriveBootRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MegaDriveZ80DacRender60s(benchmark::State& state) {
  constexpr uint32_t kTop = 0x10000;
  mirl_bench::FixtureTitle title = Cartridge("generic_z80", "mdz80bench", mdz80test::DacCartridge(kTop));
  title.Option("topaddr", static_cast<int>(kTop)).Option("data1", 0).Option("size1", 0x100).Option("reqaddr", 0x1F00);
  mirl_bench::RenderBoard60s(
      state, title, [](ssDriverConfig* e) { return MegaDriveZ80Driver::Create(e); }, 1);
}
BENCHMARK(BM_MegaDriveZ80DacRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
