/*
 * Registers the Cross Pang driver as the whole f2system family.
 */
#include "drivers/f2system/f2system_family.h"

#include "drivers/f2system/crospang_driver.h"

void ssRegisterFamily_f2system(ssDriverRegistry& registry) { CrospangDriver::Register(registry); }
