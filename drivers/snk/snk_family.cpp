#include "drivers/snk/snk_family.h"

#include "drivers/snk/ngp_driver.h"

// Factories of the "snk" tag, in the order they are tried.
void ssRegisterFamily_snk(ssDriverRegistry& registry) { NeogeoPokectDriver::Register(registry); }
