/*
 * Registers the eight Nichibutsu drivers with the registry it is given.
 */
#include "drivers/nichibutsu/nichibutsu_family.h"

#include "drivers/nichibutsu/cop01_driver.h"
#include "drivers/nichibutsu/crazyclimber2_driver.h"
#include "drivers/nichibutsu/dacholer_driver.h"
#include "drivers/nichibutsu/myvision_driver.h"
#include "drivers/nichibutsu/nbmj8991_driver.h"
#include "drivers/nichibutsu/nbmj_single_opl2_driver.h"
#include "drivers/nichibutsu/nbmj_single_psg_driver.h"
#include "drivers/nichibutsu/terracresta_driver.h"

// Factories of the "nichibutsu" tag, in the order they are tried.
void ssRegisterFamily_nichibutsu(ssDriverRegistry& registry) {
  MyVisionDriver::Register(registry);
  TerraCrestaDriver::Register(registry);
  CrazyClimber2Driver::Register(registry);
  Nbmj8991Driver::Register(registry);
  DachokerDriver::Register(registry);
  // This driver and the next share the tag and the board base class but claim different subtypes,
  // "mjsikaku" and "mahjong", so the subtype is what tells their records apart.
  NbmjSingleOpl2Driver::Register(registry);
  NbmjSinglePSGDriver::Register(registry);
  Cop01Driver::Register(registry);
}
