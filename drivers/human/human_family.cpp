#include "drivers/human/human_family.h"

#include "drivers/human/blazing_tornado_driver.h"

// Factories of the "human" tag.
void ssRegisterFamily_human(ssDriverRegistry& registry) { BlazingTornadoDriver::Register(registry); }
