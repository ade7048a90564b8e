/*
 * Derives the PC-9821 DOS records from the PC-9801 DOS rows, keeping the subtypes that
 * PC9821::BoardOf knows, and passes them with that class's board matcher to the shared DOS player
 * template through the specification.
 */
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

const PcDosSpec PC9821DOS::kSpec = {kTag, "PC-9821(DOS)", driver_cpu::kI80386, false, &PC9821::MatchBoard,
                                     &Records};
