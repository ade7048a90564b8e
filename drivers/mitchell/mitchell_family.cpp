#include "drivers/mitchell/mitchell_family.h"

#include "drivers/mitchell/mitchell_2413_driver.h"

void ssRegisterFamily_mitchell(ssDriverRegistry& registry) { Mitchell2413Driver::Register(registry); }
