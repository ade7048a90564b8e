#include "drivers/fuuki/fuuki_family.h"

#include "drivers/fuuki/fuuki_fg2_driver.h"
#include "drivers/fuuki/fuuki_fg3_driver.h"

// Factories of the "fuuki" tag, in the order they are tried.
void ssRegisterFamily_fuuki(ssDriverRegistry& registry) {
  FuukiFg2Driver::Register(registry);
  FuukiFg3Driver::Register(registry);
}
