#include "drivers/fm7/fm7_family.h"

#include "drivers/fm7/fm7_driver.h"
#include "drivers/fm7/mucom_fmav_driver.h"

// Factories of the "fm7", "fm77av" and "mucomfm" tags, in the order they are
// tried: the FM-7 player's "generic" subtypes, then the Falcom ones.
void ssRegisterFamily_fm7(ssDriverRegistry& registry) {
  FM7Driver::Register(registry);
  MucomFMAVDriver::Register(registry);
}
