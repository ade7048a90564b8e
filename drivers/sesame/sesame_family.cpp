/*
 * Gives the registry the one board driver of this family.
 */
#include "drivers/sesame/sesame_family.h"

#include "drivers/sesame/vastar_driver.h"

void ssRegisterFamily_sesame(ssDriverRegistry& registry) { VastarDriver::Register(registry); }
