/*
 * Adds the four Tehkan drivers to the registry it is handed, by calling the Register function of
 * one driver after another.
 */
#include "drivers/tehkan/tehkan_family.h"

#include "drivers/tehkan/bombjack_driver.h"
#include "drivers/tehkan/starforce_driver.h"
#include "drivers/tehkan/swimmer_driver.h"
#include "drivers/tehkan/worldcup_driver.h"

// Factories of the "tehkan" tag.
void ssRegisterFamily_tehkan(ssDriverRegistry& registry) {
  BombjackDriver::Register(registry);
  StarforceDriver::Register(registry);
  SwimmerDriver::Register(registry);
  WorldCupDriver::Register(registry);
}
