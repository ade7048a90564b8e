#include "drivers/sega/sega_family.h"

#include "drivers/sega/pico_driver.h"

// Factories of the "sega" tag, in the order they are tried.
void ssRegisterFamily_sega(ssDriverRegistry& registry) { SegaPicoDriver::Register(registry); }
