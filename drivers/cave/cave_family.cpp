#include "drivers/cave/cave_family.h"

#include "drivers/cave/cave68k_driver.h"
#include "drivers/cave/donpachi_driver.h"

// Factories of the "cave" tag, in the order they are tried: the 68000 boards
// with the YMZ280B first, so that "donpachi" falls through to its own board.
void ssRegisterFamily_cave(ssDriverRegistry& registry) {
  Cave68kDriver::Register(registry);
  DonPachiDriver::Register(registry);
}
