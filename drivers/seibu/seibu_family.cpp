#include "drivers/seibu/seibu_family.h"

#include "drivers/seibu/deadang_driver.h"
#include "drivers/seibu/raiden_driver.h"

// Factories of the "seibu", "banpresto", "sigma", "success" and "tad" tags
// filed by this family, in the order they are tried.
void ssRegisterFamily_seibu(ssDriverRegistry& registry) {
  RaidenDriver::Register(registry);
  DeadAngleDriver::Register(registry);
}
