#include "drivers/yubis/yubis_family.h"

#include "drivers/yubis/yubis_hexa_driver.h"

// Factories of the "yubis" tag.
void ssRegisterFamily_yubis(ssDriverRegistry& registry) { YubisHexaDriver::Register(registry); }
