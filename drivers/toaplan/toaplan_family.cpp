#include "drivers/toaplan/toaplan_family.h"

#include "drivers/toaplan/ghox_driver.h"
#include "drivers/toaplan/toaplan1_driver.h"

// Factories of the "toaplan" tag.
void ssRegisterFamily_toaplan(ssDriverRegistry& registry) {
  Toaplan1Driver::Register(registry);
  GhoxDriver::Register(registry);
}
