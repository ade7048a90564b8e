#include "drivers/banpresto/banpresto_family.h"

#include "drivers/banpresto/ultraman_driver.h"

// Factories of the "banpresto" tag, in the order they are tried.
void ssRegisterFamily_banpresto(ssDriverRegistry& registry) { ULTRAMANDriver::Register(registry); }
