#include "drivers/easttechnology/easttechnology_family.h"

#include "drivers/easttechnology/gigandes_driver.h"

// Factories of the "easttechnology" tag.
void ssRegisterFamily_easttechnology(ssDriverRegistry& registry) { GigandesDriver::Register(registry); }
