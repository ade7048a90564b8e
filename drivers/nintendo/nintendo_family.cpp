#include "drivers/nintendo/nintendo_family.h"

#include "drivers/nintendo/nsf_driver.h"
#include "drivers/nintendo/popeye_driver.h"

// Factories of the "nes" and "gb" tags, then the Popeye board under
// "nintendo".
void ssRegisterFamily_nintendo(ssDriverRegistry& registry) {
  NSFDriver::Register(registry);
  PopEyeDriver::Register(registry);
}
