#include "drivers/eighting/eighting_family.h"

#include "drivers/eighting/bbakraid_driver.h"

// Factories of the "eighting" tag, in the order they are tried.
void ssRegisterFamily_eighting(ssDriverRegistry& registry) { BattelBakraidDriver::Register(registry); }
