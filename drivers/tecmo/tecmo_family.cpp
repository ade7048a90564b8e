/*
 * Adds the family's drivers to the registry by calling each class's Register in a fixed order.
 */
#include "drivers/tecmo/tecmo_family.h"

#include "drivers/tecmo/gaiden_driver.h"
#include "drivers/tecmo/gemini_driver.h"
#include "drivers/tecmo/solomon_driver.h"
#include "drivers/tecmo/spbactn_driver.h"
#include "drivers/tecmo/tbowl_driver.h"
#include "drivers/tecmo/tecmo16_driver.h"
#include "drivers/tecmo/tecmosys_driver.h"
#include "drivers/tecmo/wc90_driver.h"

// Factories of the "tecmo" tag, in the order they are tried.
void ssRegisterFamily_tecmo(ssDriverRegistry& registry) {
  // This one class serves two subtypes, "gemini" and "rygar", so the eight calls here do not match
  // the number of subtypes.
  GeminiDriver::Register(registry);
  SolomonDriver::Register(registry);
  TbowlDriver::Register(registry);
  TecmoWC90Driver::Register(registry);
  NinjaGaidenDriver::Register(registry);
  SpbactnDriver::Register(registry);
  Tecmo16Driver::Register(registry);
  TecmoSysDriver::Register(registry);
}
