/*
 * Enters the Capcom boards into the driver registry with one call, so the program's table needs a
 * single entry for the family; another board takes an include and a Register line here.
 */
#include "drivers/capcom/capcom_family.h"

#include "drivers/capcom/capcom1942_driver.h"
#include "drivers/capcom/capcom_opn2_driver.h"
#include "drivers/capcom/cps1_driver.h"
#include "drivers/capcom/cps1qsound_driver.h"
#include "drivers/capcom/cps2_driver.h"
#include "drivers/capcom/exedexes_driver.h"
#include "drivers/capcom/higemaru_driver.h"
#include "drivers/capcom/madgear_driver.h"
#include "drivers/capcom/sf1_driver.h"
#include "drivers/capcom/sonson_driver.h"
#include "drivers/capcom/tigerroad_driver.h"

// Factories of the "capcom" tag, in the order they are tried.
void ssRegisterFamily_capcom(ssDriverRegistry& registry) {
  Cps1Driver::Register(registry);
  Sf1Driver::Register(registry);
  Capcom1942Driver::Register(registry);
  ExedexesDriver::Register(registry);
  HigeMaruDriver::Register(registry);
  SonsonDriver::Register(registry);
  Cps1QSoundDriver::Register(registry);
  Cps2Driver::Register(registry);
  MadGearDriver::Register(registry);
  // The class of capcom_opn2_driver.h, which covers the subtypes opn2, sidearms and commando.
  CapcomDriver::Register(registry);
  TigerRoadDriver::Register(registry);
}
