#include "drivers/dataeast/dataeast_family.h"

#include "drivers/dataeast/battlera_driver.h"
#include "drivers/dataeast/brkthru_driver.h"
#include "drivers/dataeast/burgertime_driver.h"
#include "drivers/dataeast/decohu6280_driver.h"
#include "drivers/dataeast/karnov_driver.h"
#include "drivers/dataeast/kchamp_driver.h"
#include "drivers/dataeast/midres_driver.h"
#include "drivers/dataeast/nslasher_driver.h"

// Factories of the "dataeast" tag, in the order they are tried; the Karnov
// boards also answer for the "woodplace" tag.
void ssRegisterFamily_dataeast(ssDriverRegistry& registry) {
  BurgerTimeDriver::Register(registry);
  KarnovDriver::Register(registry);
  KchampDriver::Register(registry);
  NightSlashersDriver::Register(registry);
  DecoHu6280Driver::Register(registry);
  BattleraDriver::Register(registry);
  BrkthruDriver::Register(registry);
  MidnightResistanceDriver::Register(registry);
}
