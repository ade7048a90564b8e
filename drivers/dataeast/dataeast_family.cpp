#include "drivers/dataeast/dataeast_family.h"

#include "drivers/dataeast/burgertime_driver.h"
#include "drivers/dataeast/kchamp_driver.h"
#include "drivers/dataeast/nslasher_driver.h"

// Factories of the "dataeast" tag, in the order they are tried.
void ssRegisterFamily_dataeast(ssDriverRegistry& registry) {
  BurgerTimeDriver::Register(registry);
  KchampDriver::Register(registry);
  NightSlashersDriver::Register(registry);
}
