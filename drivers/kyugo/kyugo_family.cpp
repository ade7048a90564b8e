#include "drivers/kyugo/kyugo_family.h"

#include "drivers/kyugo/kyugo_driver.h"

// Factories of the "kyugo" tag.
void ssRegisterFamily_kyugo(ssDriverRegistry& registry) { KyugoDriver::Register(registry); }
