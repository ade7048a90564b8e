#include "drivers/pc88/pc88_family.h"

#include "drivers/pc88/ed2_driver.h"
#include "drivers/pc88/mucom88_driver.h"
#include "drivers/pc88/old_falcom_driver.h"
#include "drivers/pc88/pc88_driver.h"
#include "drivers/pc88/scheme_driver.h"

// Factories of the "pc88", "pc80sr" and "mucom88" tags, in the order they
// are tried; the subtypes of one tag never overlap.
void ssRegisterFamily_pc88(ssDriverRegistry& registry) {
  PC88Driver::Register(registry);
  OldFalcomDriver::Register(registry);
  SchemeDriver::Register(registry);
  Mucom88Driver::Register(registry);
  Ed2Driver::Register(registry);
}
