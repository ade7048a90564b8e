#include "drivers/toaplan/toaplan_family.h"

#include "drivers/toaplan/ghox_driver.h"
#include "drivers/toaplan/slapfight_driver.h"
#include "drivers/toaplan/snowbros2_driver.h"
#include "drivers/toaplan/snowbros_driver.h"
#include "drivers/toaplan/toaplan1_driver.h"
#include "drivers/toaplan/toaplan_tp_driver.h"
#include "drivers/toaplan/toaplan_z80_driver.h"
#include "drivers/toaplan/truxton2_driver.h"
#include "drivers/toaplan/wardner_driver.h"

// Factories of the "toaplan" tag, in the order they are tried.
void ssRegisterFamily_toaplan(ssDriverRegistry& registry) {
  ToaplanTPDriver::Register(registry);
  Toaplan1Driver::Register(registry);
  GhoxDriver::Register(registry);
  ToaplanDriver::Register(registry);
  SlapFightDriver::Register(registry);
  SnowBrosDriver::Register(registry);
  WardnerDriver::Register(registry);
  Truxton2Driver::Register(registry);
  // Snow Bros 2's rows also sit under "hanafram".
  SnowBros2Driver::Register(registry);
}
