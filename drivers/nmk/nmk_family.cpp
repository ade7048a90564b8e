#include "drivers/nmk/nmk_family.h"

#include "drivers/nmk/nmk004_driver.h"
#include "drivers/nmk/thunder_dragon2_driver.h"

// Factories of the "nmk" tag, in the order they are tried.
void ssRegisterFamily_nmk(ssDriverRegistry& registry) {
  Nmk004Driver::Register(registry);
  ThunderDragon2Driver::Register(registry);
}
