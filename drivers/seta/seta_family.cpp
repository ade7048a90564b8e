#include "drivers/seta/seta_family.h"

#include "drivers/seta/hanaawase_driver.h"
#include "drivers/seta/seta_x1_driver.h"

// Factories of the Seta-built boards; SetaX1Driver files nine family tags
// ("allumer", "athena", "banpresto", "maboroshi", "namco", "seta", "tecmo",
// "visco", "yangcheng") beside the factories other families give them; the
// Hana Awase board is one more "seta" factory.
void ssRegisterFamily_seta(ssDriverRegistry& registry) {
  SetaX1Driver::Register(registry);
  HanaAwaseDriver::Register(registry);
}
