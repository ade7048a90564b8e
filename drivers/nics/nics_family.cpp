/*
 * Hands the given registry to NicsDriver, which registers its own factory.
 */
#include "drivers/nics/nics_family.h"

#include "drivers/nics/nics_driver.h"

void ssRegisterFamily_nics(ssDriverRegistry& registry) { NicsDriver::Register(registry); }
