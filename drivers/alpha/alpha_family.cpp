#include "drivers/alpha/alpha_family.h"

#include "drivers/alpha/equites_driver.h"
#include "drivers/alpha/exctsccr_driver.h"

// Factories of the "alpha" tag, in the order they are tried.
void ssRegisterFamily_alpha(ssDriverRegistry& registry) {
  ExctSccrDriver::Register(registry);
  EquitesDriver::Register(registry);
}
