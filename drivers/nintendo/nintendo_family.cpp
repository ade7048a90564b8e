#include "drivers/nintendo/nintendo_family.h"

#include "drivers/nintendo/nsf_driver.h"

// Factories of the "nes" and "gb" tags, in the order they are tried.
void ssRegisterFamily_nintendo(ssDriverRegistry& registry) { NSFDriver::Register(registry); }
