#include "drivers/sanritsu/sanritsu_family.h"

#include "drivers/sanritsu/jantotsu_driver.h"

// Factories of the "sanritsu" tag.
void ssRegisterFamily_sanritsu(ssDriverRegistry& registry) { JantotsuDriver::Register(registry); }
