#include "drivers/pcengine/pcengine_family.h"

#include "drivers/pcengine/hes_driver.h"

// Factories of the "pcengine" tag, in the order they are tried.
void ssRegisterFamily_pcengine(ssDriverRegistry& registry) { HesDriver::Register(registry); }
