#include "drivers/casio/casio_family.h"

#include "drivers/casio/pv2000_driver.h"

// Factories of the "casio" tag, in the order they are tried.
void ssRegisterFamily_casio(ssDriverRegistry& registry) { PV2000Driver::Register(registry); }
