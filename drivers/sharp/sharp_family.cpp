#include "drivers/sharp/sharp_family.h"

#include "drivers/sharp/mxdrv_driver.h"
#include "drivers/sharp/x1_driver.h"
#include "drivers/sharp/x68k_driver.h"

// Factories of the Sharp tags, in the order they are tried.
void ssRegisterFamily_sharp(ssDriverRegistry& registry) {
  X1Driver::Register(registry);
  X68kDriver::Register(registry);
  Mxdrv::Register(registry);
}
