/*
 * Hands the registry to the DoCastle and MrDo drivers, each of which registers itself there.
 */
#include "drivers/universal/universal_family.h"

#include "drivers/universal/docastle_driver.h"
#include "drivers/universal/mrdo_driver.h"

// Factories of the "universal" tag.
void ssRegisterFamily_universal(ssDriverRegistry& registry) {
  DoCastleDriver::Register(registry);
  MrDoDriver::Register(registry);
}
