/*
 * Hands one registry to the Register function of each Technos driver in turn. It keeps no state,
 * so a new board joins the family through its header and its own call here.
 */
#include "drivers/technos/technos_family.h"

#include "drivers/technos/bigprowr_driver.h"
#include "drivers/technos/bogeyman_driver.h"
#include "drivers/technos/ddragon3_driver.h"
#include "drivers/technos/ddragon_driver.h"
#include "drivers/technos/kunio_driver.h"
#include "drivers/technos/maniach_driver.h"
#include "drivers/technos/xsleena_driver.h"

// Factories of the "technos" tag.
void ssRegisterFamily_technos(ssDriverRegistry& registry) {
  KunioDriver::Register(registry);
  BigprowrDriver::Register(registry);
  BogeyManorDriver::Register(registry);
  ManiaChallengeDriver::Register(registry);
  DoubleDragonDriver::Register(registry);
  DoubleDragon3Driver::Register(registry);
  XaindSleenaDriver::Register(registry);
}
