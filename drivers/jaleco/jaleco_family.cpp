/*
 * Adds the sound board drivers of this family to the registry with one call per driver class. The
 * calls run from top to bottom, so moving one changes which driver is tried first. A new board
 * needs its header included above and its own call here.
 */
#include "drivers/jaleco/jaleco_family.h"

#include "drivers/jaleco/blueprint_driver.h"
#include "drivers/jaleco/cischeat_driver.h"
#include "drivers/jaleco/cityconnection_driver.h"
#include "drivers/jaleco/exerizer_driver.h"
#include "drivers/jaleco/fieldcombat_driver.h"
#include "drivers/jaleco/ginganin_driver.h"
#include "drivers/jaleco/jaleco2203_driver.h"
#include "drivers/jaleco/makai_densetsu_driver.h"
#include "drivers/jaleco/megasys1_driver.h"
#include "drivers/jaleco/momo120per_driver.h"
#include "drivers/jaleco/tetrisp2_driver.h"
#include "drivers/jaleco/xxmission_driver.h"

// Factories of the "jaleco" tag, in the order they are tried, and the UPL
// board filed with them under "upl".
void ssRegisterFamily_jaleco(ssDriverRegistry& registry) {
  Megasys1Driver::Register(registry);
  CiscoHeatDriver::Register(registry);
  // One call covers all three subtypes of this class: argus, valtric and butasan.
  Jaleco2203Driver::Register(registry);
  MakaiDensetsuDriver::Register(registry);
  Momo120PerDriver::Register(registry);
  ExerizerDriver::Register(registry);
  XXMissionDriver::Register(registry);  // under "upl"
  BluePrintDriver::Register(registry);
  FieldCombatDriver::Register(registry);
  CityConnectionDriver::Register(registry);
  GinganinDriver::Register(registry);
  TetrisPlus2Driver::Register(registry);
}
