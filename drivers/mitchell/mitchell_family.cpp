/*
 * Adds the two Mitchell drivers to the registry it is given, DblWingsDriver first.
 */
#include "drivers/mitchell/mitchell_family.h"

#include "drivers/mitchell/dblwings_driver.h"
#include "drivers/mitchell/mitchell_2413_driver.h"

void ssRegisterFamily_mitchell(ssDriverRegistry& registry) {
  DblWingsDriver::Register(registry);
  Mitchell2413Driver::Register(registry);
}
