#include "drivers/bootleg/bootleg_family.h"

#include "drivers/bootleg/masao_driver.h"
#include "drivers/bootleg/ribootleg_driver.h"

// Factories of the "bootleg" tag, in the order they are tried.
void ssRegisterFamily_bootleg(ssDriverRegistry& registry) {
  MasaoDriver::Register(registry);
  RIBootlegDriver::Register(registry);
}
