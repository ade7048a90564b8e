#include "drivers/atlus/atlus_family.h"

#include "drivers/atlus/blazeon_driver.h"
#include "drivers/atlus/hebereke_driver.h"
#include "drivers/atlus/ohmygod_driver.h"
#include "drivers/atlus/pwrinst_driver.h"

// Factories of the "atlus" tag, in the order they are tried.
// HeberekeDriver also files the "visco" tag (Blocken).
void ssRegisterFamily_atlus(ssDriverRegistry& registry) {
  BlazeOnDriver::Register(registry);
  OhMyGodDriver::Register(registry);
  PowerInstinctDriver::Register(registry);
  HeberekeDriver::Register(registry);
}
