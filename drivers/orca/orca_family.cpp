/*
 * Hands the registry straight to ZodiackDriver, the only driver registered here.
 */
#include "drivers/orca/orca_family.h"

#include "drivers/orca/zodiack_driver.h"

void ssRegisterFamily_orca(ssDriverRegistry& registry) { ZodiackDriver::Register(registry); }
