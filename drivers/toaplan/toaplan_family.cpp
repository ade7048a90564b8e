#include "drivers/toaplan/toaplan_family.h"

#include "drivers/toaplan/ghox_driver.h"
#include "drivers/toaplan/toaplan1_driver.h"
#include "drivers/toaplan/toaplan_tp_driver.h"

// Factories of the "toaplan" tag, in the order they are tried.
void ssRegisterFamily_toaplan(ssDriverRegistry& registry) {
  ToaplanTPDriver::Register(registry);
  Toaplan1Driver::Register(registry);
  GhoxDriver::Register(registry);
}
