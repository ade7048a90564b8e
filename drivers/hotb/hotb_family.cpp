#include "drivers/hotb/hotb_family.h"

#include "drivers/hotb/sshanghai_driver.h"

// Factories of the "hotb" tag.
void ssRegisterFamily_hotb(ssDriverRegistry& registry) { SshanghaiDriver::Register(registry); }
