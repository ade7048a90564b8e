// The Z80-only Mega Drive player on a generic cartridge whose sound program
// streams a sawtooth through the YM2612's DAC (register 0x2A) with no pause
// but a short delay loop: 60 s of output as a multiple of real time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/board_render.h"
#include "drivers/sega/megadrive_z80_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

constexpr uint32_t kTop = 0x10000;

std::vector<uint8_t> DacCartridge() {
  boardtest::Image p(0x20000);
  p.at(kTop).emit({0xF3, 0x31, 0xF0, 0x1F});              // DI / LD SP,1FF0h
  p.emit({0x3E, 0x2B, 0x32, 0x00, 0x40, 0x3E, 0x80, 0x32, 0x01, 0x40});  // DAC on
  p.emit({0x3E, 0x2A, 0x32, 0x00, 0x40});                 // select the DAC data register
  p.emit({0x2E, 0x00});                                   // LD L,0
  // 0015: LD A,L / LD (4001h),A / INC L / LD B,8 / DJNZ $ / JR 0015h
  p.emit({0x7D, 0x32, 0x01, 0x40, 0x2C, 0x06, 0x08, 0x10, 0xFE, 0x18, 0xF5});
  return p.bytes;
}

void BM_MegaDriveZ80DacRender60s(benchmark::State& state) {
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  if (!mirl_test::WriteZip(user.file("mdz80bench.zip"), {{"cart.bin", DacCartridge()}})) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = "megadrive";
  entry.driverType = "generic_z80";
  entry.archive = "mdz80bench";
  entry.roms = {{"code", 0, 0, "cart.bin"}};
  entry.SetOption("topaddr", static_cast<int>(kTop));
  entry.SetOption("data1", 0);
  entry.SetOption("size1", 0x100);
  entry.SetOption("reqaddr", 0x1F00);
  mirl_bench::RenderBoard60s(
      state, entry, [](ssDriverConfig* e) { return MegaDriveZ80Driver::Create(e); }, 1);
}
BENCHMARK(BM_MegaDriveZ80DacRender60s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
