#include "drivers/zxspectrum/zxspectrum_family.h"

#include "drivers/zxspectrum/zxay_driver.h"

// Factories of the "zxspectrum" tag, in the order they are tried.
void ssRegisterFamily_zxspectrum(ssDriverRegistry& registry) { ZxayDriver::Register(registry); }
