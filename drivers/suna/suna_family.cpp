#include "drivers/suna/suna_family.h"

#include "drivers/suna/suna16_driver.h"

// Factories of the "suna" tag.
void ssRegisterFamily_suna(ssDriverRegistry& registry) { SunA16Driver::Register(registry); }
