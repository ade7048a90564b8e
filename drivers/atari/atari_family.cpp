#include "drivers/atari/atari_family.h"

#include "drivers/atari/jedi_driver.h"
#include "drivers/atari/jsa_driver.h"
#include "drivers/atari/sys1_driver.h"
#include "drivers/atari/tetris_driver.h"

// Factories of the "atari" tag, in the order they are tried.
void ssRegisterFamily_atari(ssDriverRegistry& registry) {
  JediDriver::Register(registry);
  AtraiJsaDriver::Register(registry);
  AtariSys1Driver::Register(registry);
  AtariTetrisDriver::Register(registry);
}
