#include "drivers/seibu/seibu_family.h"

#include "drivers/seibu/deadang_driver.h"
#include "drivers/seibu/empcity_driver.h"
#include "drivers/seibu/raiden_driver.h"
#include "drivers/seibu/wiz_driver.h"
#include "drivers/taito/darkmist_driver.h"

// Factories of the "seibu", "banpresto", "sigma", "success", "tad" and
// "taito" tags filed by this family, in the order they are tried. Dark
// Mist's board (Mustache Boy under "seibu") lives with the Taito drivers;
// later "seibu" factories go after it.
void ssRegisterFamily_seibu(ssDriverRegistry& registry) {
  RaidenDriver::Register(registry);
  DeadAngleDriver::Register(registry);
  WizDriver::Register(registry);
  EmpireCityDriver::Register(registry);
  DarkMistDriver::RegisterSeibu(registry);
}
