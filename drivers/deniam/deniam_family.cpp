/*
 * Registers the family's one board, Deniam16BDriver, with the given registry.
 */
#include "drivers/deniam/deniam_family.h"

#include "drivers/deniam/deniam16b_driver.h"

void ssRegisterFamily_deniam(ssDriverRegistry& registry) { Deniam16BDriver::Register(registry); }
