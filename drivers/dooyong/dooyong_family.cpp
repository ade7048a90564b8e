#include "drivers/dooyong/dooyong_family.h"

#include "drivers/dooyong/dooyong_driver.h"
#include "drivers/dooyong/gundealr_driver.h"

// Factories of the "dooyong" tag, in the order they are tried.
void ssRegisterFamily_dooyong(ssDriverRegistry& registry) {
  DooyongDriver::Register(registry);
  GundealrDriver::Register(registry);
}
