#include "drivers/alpha/alpha_family.h"

#include "drivers/alpha/alpha68k_driver.h"
#include "drivers/alpha/equites_driver.h"
#include "drivers/alpha/exctsccr_driver.h"
#include "drivers/alpha/kyros_driver.h"

// Factories of the "alpha" tag, in the order they are tried; the Kyros
// board answers SNK's "jongbou" and "meijinsn" under "snk" as well.
void ssRegisterFamily_alpha(ssDriverRegistry& registry) {
  ExctSccrDriver::Register(registry);
  EquitesDriver::Register(registry);
  Alpha68kDriver::Register(registry);
  KyrosDriver::Register(registry);
}
