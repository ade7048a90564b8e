/*
 * Adds the drivers of the Namco boards to the registry through their static Register functions. A
 * new driver under this tag needs a call here.
 */
#include "drivers/namco/namco_family.h"

#include "drivers/namco/h8c352_driver.h"
#include "drivers/namco/na1_driver.h"
#include "drivers/namco/s22_driver.h"
#include "drivers/namco/system1_driver.h"
#include "drivers/namco/system2_driver.h"
#include "drivers/namco/system86_driver.h"
#include "drivers/namco/sweetland_driver.h"
#include "drivers/namco/tceptor_driver.h"
#include "drivers/namco/wsg63701_driver.h"
#include "drivers/namco/wsg6809_driver.h"
#include "drivers/namco/wsgz80_driver.h"

// Factories of the "namco" tag, in the order they are tried.
void ssRegisterFamily_namco(ssDriverRegistry& registry) {
  // Moving a call changes which driver gets the first chance at a title, so keep the order unless
  // the subtypes involved are known not to overlap.
  System1Driver::Register(registry);
  System2Driver::Register(registry);
  System86Driver::Register(registry);
  SweetLandDriver::Register(registry);
  TceptorDriver::Register(registry);
  WSG63701Driver::Register(registry);
  WSG6809Driver::Register(registry);
  WSGZ80Driver::Register(registry);
  NamcoS22Driver::Register(registry);
  NamcoH8C352Driver::Register(registry);
  NamcoNA1Driver::Register(registry);
}
