#include "drivers/pcmachines/pcmachines_family.h"

#include "drivers/pcmachines/pc98vx_driver.h"

// Factories of the "pc98" and "pc98vx" tags, in the order they are tried.
void ssRegisterFamily_pcmachines(ssDriverRegistry& registry) { PC98VX::Register(registry); }
