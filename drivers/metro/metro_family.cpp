/*
 * Registers both Metro drivers, the 68000 boards before the uPD7810 boards.
 */
#include "drivers/metro/metro_family.h"

#include "drivers/metro/metro7810_driver.h"
#include "drivers/metro/metro_m68k_single_driver.h"

void ssRegisterFamily_metro(ssDriverRegistry& registry) {
  MetroM68KSingleDriver::Register(registry);
  Metro7810Driver::Register(registry);
}
