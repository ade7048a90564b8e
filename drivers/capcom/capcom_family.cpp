#include "drivers/capcom/capcom_family.h"

#include "drivers/capcom/cps1_driver.h"

// Factories of the "capcom" tag, in the order they are tried.
void ssRegisterFamily_capcom(ssDriverRegistry& registry) { Cps1Driver::Register(registry); }
