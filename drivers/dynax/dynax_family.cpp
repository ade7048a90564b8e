#include "drivers/dynax/dynax_family.h"

#include "drivers/dynax/dynax_m68k_single_driver.h"
#include "drivers/dynax/dynax_opll_driver.h"

// Factories of the "dynax" tag, in the order they are tried: the 68000
// boards, then the Z80 boards.
void ssRegisterFamily_dynax(ssDriverRegistry& registry) {
  DynaxM68KSingleDriver::Register(registry);
  DynaxOpllDriver::Register(registry);
}
