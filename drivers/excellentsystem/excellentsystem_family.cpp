#include "drivers/excellentsystem/excellentsystem_family.h"

#include "drivers/excellentsystem/aquarium_driver.h"

// Factories of the "excellentsystem" tag, in the order they are tried.
void ssRegisterFamily_excellentsystem(ssDriverRegistry& registry) { AquariumDriver::Register(registry); }
