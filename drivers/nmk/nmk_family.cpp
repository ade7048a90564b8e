#include "drivers/nmk/nmk_family.h"

#include "drivers/nmk/bombjack_twin_driver.h"
#include "drivers/nmk/double_dealer_driver.h"
#include "drivers/nmk/nmk004_driver.h"
#include "drivers/nmk/thunder_dragon2_driver.h"

// Factories of the "nmk" tag, in the order they are tried; the 68000
// boards' factory also answers the "tecmo" tag.
void ssRegisterFamily_nmk(ssDriverRegistry& registry) {
  Nmk004Driver::Register(registry);
  ThunderDragon2Driver::Register(registry);
  DoubleDealerDriver::Register(registry);
  BombjackTwinDriver::Register(registry);
}
