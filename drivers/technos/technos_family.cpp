#include "drivers/technos/technos_family.h"

#include "drivers/technos/ddragon3_driver.h"
#include "drivers/technos/ddragon_driver.h"
#include "drivers/technos/xsleena_driver.h"

// Factories of the "technos" tag.
void ssRegisterFamily_technos(ssDriverRegistry& registry) {
  DoubleDragonDriver::Register(registry);
  DoubleDragon3Driver::Register(registry);
  XaindSleenaDriver::Register(registry);
}
