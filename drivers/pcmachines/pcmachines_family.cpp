#include "drivers/pcmachines/pcmachines_family.h"

#include "drivers/pcmachines/pc98dos_driver.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "drivers/pcmachines/riverh98_driver.h"

// Factories of the "pc98", "pc98vx" and "pc98dos" tags, in the order they are tried:
// the RIVER HILL games' words are none of the PC-9801 boards'.
void ssRegisterFamily_pcmachines(ssDriverRegistry& registry) {
  PC98VX::Register(registry);
  RiverH98::Register(registry);
  PC98DOS::Register(registry);
}
