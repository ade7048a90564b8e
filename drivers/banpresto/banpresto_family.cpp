#include "drivers/banpresto/banpresto_family.h"

#include "drivers/banpresto/airgallet_driver.h"
#include "drivers/banpresto/macross2_driver.h"
#include "drivers/banpresto/macrossp_driver.h"
#include "drivers/banpresto/ultraman_driver.h"
#include "drivers/banpresto/utoukon_driver.h"

// Factories of the "banpresto" tag, in the order they are tried.
// AirGalletDriver also files the "marble" tag (Hotdog Storm).
void ssRegisterFamily_banpresto(ssDriverRegistry& registry) {
  ULTRAMANDriver::Register(registry);
  Macross2Driver::Register(registry);
  AirGalletDriver::Register(registry);
  MacrossPlusDriver::Register(registry);
  UtoukonDriver::Register(registry);
}
