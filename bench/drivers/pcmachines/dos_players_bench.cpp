// The DOS players' end-to-end fixture (the resident .COM run from a shell
// line, keying a YM2203 tone from its console text on each select)
// rendering 60 s of output, reported as a multiple of real time, on the
// PC-9801 (argument 0) and the PC-88VA (1).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/pcmachines/pc88vados_driver.h"
#include "drivers/pcmachines/pc98dos_driver.h"
#include "tests/drivers/pcmachines/dos_tone_fixture.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace {

void BM_DosPlayerRender60s(benchmark::State& state) {
  const bool va = state.range(0) == 1;
  mirl_test::UserSetup user;
  user.Config("data_dir", user.root()).UseAsProfile();
  const std::vector<uint8_t> program = dostone::Program(PCMACHINES_PROGRAMS_DIR);
  if (program.empty() || !mirl_test::WriteZip(user.root() + "/dosbench.zip",
                                              {{"TONE.COM", program},
                                               {"OPN.DAT", va ? dostone::OpnData(0x44, 0x45)
                                                              : dostone::OpnData(0x188, 0x18A)}})) {
    state.SkipWithError("the fixture archive could not be written");
    return;
  }
  ssDriverConfig entry;
  entry.driver = va ? "pc88vados" : "pc98dos";
  entry.driverType = "opn";
  entry.archive = "dosbench";
  entry.roms.push_back({"file", 0x1000, 0, "TONE.COM"});
  entry.roms.push_back({"file", 5, 0, "OPN.DAT"});
  entry.roms.push_back({"conin", 1, 0, dostone::OpnKeyText(5)});
  entry.roms.push_back({"shell", 0, 0, "tone"});
  mirl_bench::RenderBoard60s(
      state, entry, [va](ssDriverConfig* e) { return va ? PC88VADOS::Create(e) : PC98DOS::Create(e); }, 1);
}
BENCHMARK(BM_DosPlayerRender60s)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
