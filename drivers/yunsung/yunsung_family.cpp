#include "drivers/yunsung/yunsung_family.h"

#include "drivers/yunsung/yunsun16_driver.h"

// Factories of the "yunsung" tag.
void ssRegisterFamily_yunsung(ssDriverRegistry& registry) { Yunsun16Driver::Register(registry); }
