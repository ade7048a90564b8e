#include "drivers/msx/msx_family.h"

#include "drivers/msx/kss_driver.h"
#include "drivers/msx/mgs_driver.h"
#include "drivers/msx/msx_driver.h"
#include "drivers/msx/scc_driver.h"

// Factories of the "msx" tag, in the order they are tried.
void ssRegisterFamily_msx(ssDriverRegistry& registry) {
  MsxDriver::Register(registry);
  SccDriver::Register(registry);
  KssDriver::Register(registry);
  MgsDriver::Register(registry);
}
