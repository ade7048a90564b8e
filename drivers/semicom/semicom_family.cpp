/*
 * Adds this family's one board driver to the given registry.
 */
#include "drivers/semicom/semicom_family.h"

#include "drivers/semicom/hyperpac_driver.h"

void ssRegisterFamily_semicom(ssDriverRegistry& registry) { HyperpacDriver::Register(registry); }
