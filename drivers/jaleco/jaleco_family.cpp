#include "drivers/jaleco/jaleco_family.h"

#include "drivers/jaleco/cischeat_driver.h"
#include "drivers/jaleco/jaleco2203_driver.h"
#include "drivers/jaleco/megasys1_driver.h"

// Factories of the "jaleco" tag, in the order they are tried.
void ssRegisterFamily_jaleco(ssDriverRegistry& registry) {
  Megasys1Driver::Register(registry);
  CiscoHeatDriver::Register(registry);
  Jaleco2203Driver::Register(registry);
}
