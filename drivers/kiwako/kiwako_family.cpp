/*
 * Passes the caller's registry to the Mr. Jong driver's Register.
 */
#include "drivers/kiwako/kiwako_family.h"

#include "drivers/kiwako/mrjong_driver.h"

void ssRegisterFamily_kiwako(ssDriverRegistry& registry) { MrJongDriver::Register(registry); }
