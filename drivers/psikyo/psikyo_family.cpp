#include "drivers/psikyo/psikyo_family.h"

#include "drivers/psikyo/psikyo_driver.h"

// Factories of the "psikyo" tag.
void ssRegisterFamily_psikyo(ssDriverRegistry& registry) { PsikyoDriver::Register(registry); }
