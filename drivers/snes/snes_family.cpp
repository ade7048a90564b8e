#include "drivers/snes/snes_family.h"

#include "drivers/snes/spc_driver.h"

// Factories of the "snes" tag, in the order they are tried.
void ssRegisterFamily_snes(ssDriverRegistry& registry) { SPCDriver::Register(registry); }
