#include "drivers/pcmachines/pcmachines_family.h"

#include "drivers/pcmachines/pc88va_driver.h"
#include "drivers/pcmachines/pc88vados_driver.h"
#include "drivers/pcmachines/pc9821_driver.h"
#include "drivers/pcmachines/pc9821dos_driver.h"
#include "drivers/pcmachines/pc98dos_driver.h"
#include "drivers/pcmachines/pc98vx_driver.h"
#include "drivers/pcmachines/pcat_driver.h"
#include "drivers/pcmachines/pcatdos_driver.h"
#include "drivers/pcmachines/riverh98_driver.h"

// The PC machines' factories; under "pc98" and "pc98vx" in the order they
// are tried: the RIVER HILL games' words are none of the PC-9801 boards'.
void ssRegisterFamily_pcmachines(ssDriverRegistry& registry) {
  PC98VX::Register(registry);
  RiverH98::Register(registry);
  PC98DOS::Register(registry);
  PC88VADOS::Register(registry);
  PC88VA::Register(registry);
  PC9821::Register(registry);
  PC9821DOS::Register(registry);
  PCAT::Register(registry);
  PCATDOS::Register(registry);
}
