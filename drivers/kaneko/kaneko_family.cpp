/*
 * Passes the caller's registry to the Register function of each Kaneko board driver in turn.
 */
#include "drivers/kaneko/kaneko_family.h"

#include "drivers/kaneko/airbuster_driver.h"
#include "drivers/kaneko/galpani3_driver.h"
#include "drivers/kaneko/kaneko16_driver.h"

void ssRegisterFamily_kaneko(ssDriverRegistry& registry) {
  AirbusterDriver::Register(registry);
  GalsPanic3Driver::Register(registry);
  Kaneko16Driver::Register(registry);
}
