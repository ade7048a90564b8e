#include "drivers/pcmachines/pc9821dos_driver.h"

#include <string>
#include <vector>

#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/pc9821_driver.h"
#include "drivers/pcmachines/pc98dos_driver.h"
#include "drivers/pcmachines/pc_records.h"

namespace {

constexpr const char* kTag = "pc9821dos";

}  // namespace

const ssDriverTypeRecord* PC9821DOS::Records() {
  static const std::vector<ssDriverTypeRecord> rows =
      pcrecords::DeriveRows(PC98DOS::Records(), kTag, "NEC PC-9801 series", "NEC PC-9821 series",
                            [](const char* subtype) { return PC9821::BoardOf(subtype) >= 0; });
  return rows.data();
}

void PC9821DOS::Register(ssDriverRegistry& registry) { registry.Register(kTag, &PC9821DOS::Create, Records()); }

ssSoundDriver* PC9821DOS::Create(ssIfDriverConfig* config) {
  return OnBoard(PC9821::MatchBoard(config, kTag));
}

PC9821DOS::PC9821DOS(int board) { CreateSoundBoard(board); }

bool PC9821DOS::Open(ssIfDriverConfig* config) {
  return OpenProgram(config, "PC-9821(DOS)", driver_cpu::kI80386, [&](bool&) { return SetUpDos(config, false); });
}
