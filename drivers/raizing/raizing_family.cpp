#include "drivers/raizing/raizing_family.h"

#include "drivers/raizing/batrider_driver.h"
#include "drivers/raizing/raizing_driver.h"

// Factories of the "raizing" tag, in the order they are tried.
void ssRegisterFamily_raizing(ssDriverRegistry& registry) {
  RaizingDriver::Register(registry);
  BatriderDriver::Register(registry);
}
