#include "drivers/tatsumi/tatsumi_family.h"

#include "drivers/tatsumi/apache3_driver.h"
#include "drivers/tatsumi/lockon_driver.h"
#include "drivers/tatsumi/tatsumi_opm_driver.h"

// Factories of the "tatsumi" tag, in the order they are tried.
void ssRegisterFamily_tatsumi(ssDriverRegistry& registry) {
  Apache3Driver::Register(registry);
  LockOnDriver::Register(registry);
  TatsumiOpmDriver::Register(registry);
}
