// The DOS players' end-to-end fixture (the resident .COM run from a shell
// line, keying a YM2203 tone from its console text on each select)
// rendering 60 s of output, reported as a multiple of real time, on the
// PC-9801 (argument 0), the PC-88VA (1), the PC-9821 (2) and, keying the
// AdLib's YM3812, the PC/AT (3); by wall time and by the rendering
// thread's processor time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/board_render.h"
#include "drivers/pcmachines/pc88vados_driver.h"
#include "drivers/pcmachines/pc9821dos_driver.h"
#include "drivers/pcmachines/pc98dos_driver.h"
#include "drivers/pcmachines/pcatdos_driver.h"
#include "tests/drivers/pcmachines/dos_tone_fixture.h"
#include "titles/driver_config.h"

namespace {

// The machines by argument: their family, type word, chip data and the key
// text of song 1.
struct Machine {
  const char* family;
  const char* type;
  std::vector<uint8_t> (*data)();
  std::string (*key)();
  ssSoundDriver* (*create)(ssIfDriverConfig* entry);
};
const Machine kMachines[] = {
    {"pc98dos", "opn", [] { return dostone::OpnData(0x188, 0x18A); }, [] { return dostone::OpnKeyText(5); },
     &PC98DOS::Create},
    {"pc88vados", "opn", [] { return dostone::OpnData(0x44, 0x45); }, [] { return dostone::OpnKeyText(5); },
     &PC88VADOS::Create},
    {"pc9821dos", "opn", [] { return dostone::OpnData(0x188, 0x18A); }, [] { return dostone::OpnKeyText(5); },
     &PC9821DOS::Create},
    {"pcatdos", "adlib", &dostone::OplData, [] { return dostone::OplKeyText(5); }, &PCATDOS::Create},
};

void BM_DosPlayerRender60s(benchmark::State& state) {
  const Machine& machine = kMachines[state.range(0)];
  const std::vector<uint8_t> program = dostone::Program(PCMACHINES_PROGRAMS_DIR);
  if (program.empty()) return state.SkipWithError("the tone program was not built");
  mirl_bench::FixtureTitle title(machine.family, machine.type, "dosbench",
                                 {{"TONE.COM", program}, {"CHIP.DAT", machine.data()}},
                                 {{"file", 0x1000, 0, "TONE.COM"},
                                  {"file", 5, 0, "CHIP.DAT"},
                                  {"conin", 1, 0, machine.key()},
                                  {"shell", 0, 0, "tone"}});
  if (!title.Ready(state)) return;
  state.SetLabel(std::string(machine.family) + "/" + machine.type);
  mirl_bench::RenderBoard(state, title.entry, machine.create, 1, 60.0, {}, true);
}
BENCHMARK(BM_DosPlayerRender60s)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
