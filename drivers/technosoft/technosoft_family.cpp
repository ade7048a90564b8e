#include "drivers/technosoft/technosoft_family.h"

#include "drivers/technosoft/hyperduel_driver.h"

// Factories of the "technosoft" tag.
void ssRegisterFamily_technosoft(ssDriverRegistry& registry) { HyperDuelDriver::Register(registry); }
