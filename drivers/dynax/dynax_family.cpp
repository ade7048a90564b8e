#include "drivers/dynax/dynax_family.h"

#include "drivers/dynax/dynax_m68k_single_driver.h"

// Factories of the "dynax" tag, in the order they are tried.
void ssRegisterFamily_dynax(ssDriverRegistry& registry) { DynaxM68KSingleDriver::Register(registry); }
