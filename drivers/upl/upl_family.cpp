#include "drivers/upl/upl_family.h"

#include "drivers/upl/mouser_driver.h"
#include "drivers/upl/ninjakid_driver.h"
#include "drivers/upl/ninjakun_driver.h"
#include "drivers/upl/nova2001_driver.h"
#include "drivers/upl/penguinkun_driver.h"
#include "drivers/upl/robokid_driver.h"
#include "drivers/upl/superelephant_driver.h"
#include "drivers/upl/tharrier_driver.h"

// Factories of the "upl" tag. XX Mission, filed under the same tag, belongs
// to the Jaleco family; the subtypes keep the factories apart.
void ssRegisterFamily_upl(ssDriverRegistry& registry) {
  MouserDriver::Register(registry);
  NinjaKunDriver::Register(registry);
  SuperElephantDriver::Register(registry);
  Nova2001Driver::Register(registry);
  PenguinKunDriver::Register(registry);
  NinjaKidDriver::Register(registry);
  RobokidDriver::Register(registry);
  TaskForceHarrierDriver::Register(registry);
}
