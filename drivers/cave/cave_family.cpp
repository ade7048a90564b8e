#include "drivers/cave/cave_family.h"

#include "drivers/cave/donpachi_driver.h"

// Factories of the "cave" tag, in the order they are tried; the 68000
// boards with the YMZ280B take the first place when they come.
void ssRegisterFamily_cave(ssDriverRegistry& registry) { DonPachiDriver::Register(registry); }
