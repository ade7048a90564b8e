#include "drivers/sigma/sigma_family.h"

#include "drivers/sigma/akazukin_driver.h"

// Factories of the "sigma" tag, tried after the Seibu family's own.
void ssRegisterFamily_sigma(ssDriverRegistry& registry) { AkazukinDriver::Register(registry); }
