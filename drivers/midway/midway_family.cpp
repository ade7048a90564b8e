#include "drivers/midway/midway_family.h"

#include "drivers/midway/mcr_driver.h"

// Factories of the "midway" tag.
void ssRegisterFamily_midway(ssDriverRegistry& registry) { McrDriver::Register(registry); }
