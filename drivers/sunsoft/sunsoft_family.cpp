/*
 * Hands the one registry to the Ikki, Markham and Shanghai III drivers in turn, so each registers
 * itself.
 */
#include "drivers/sunsoft/sunsoft_family.h"

#include "drivers/sunsoft/ikki_driver.h"
#include "drivers/sunsoft/markham_driver.h"
#include "drivers/sunsoft/shanghai3_driver.h"

// Factories of the "sunsoft" tag.
void ssRegisterFamily_sunsoft(ssDriverRegistry& registry) {
  IkkiDriver::Register(registry);
  MarkhamDriver::Register(registry);
  Shanghai3Driver::Register(registry);
}
