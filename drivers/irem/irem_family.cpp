#include "drivers/irem/irem_family.h"

#include "drivers/irem/irem_m62_driver.h"
#include "drivers/irem/irem_m63_driver.h"
#include "drivers/irem/irem_m72_driver.h"
#include "drivers/irem/irem_m92_driver.h"

// Factories of the "irem" tag, in the order they are tried.
void ssRegisterFamily_irem(ssDriverRegistry& registry) {
  IremM72Driver::Register(registry);
  IremM92Driver::Register(registry);
  IremM62Driver::Register(registry);
  IremM63Driver::Register(registry);
}
