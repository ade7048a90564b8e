/*
 * Registers the family's boards by calling static Register functions on the driver classes, so no
 * board object is needed yet. The function holds no state and makes no choice: the sequence of its
 * lines matters, since an earlier factory is offered a title before a later one. Moving a line can
 * therefore change which driver gets a title that two would take, while the order of the includes
 * has no bearing on it. A new board needs its header here and a call at the place its precedence
 * calls for.
 */
#include "drivers/taito/taito_family.h"

#include "drivers/taito/arkanoid_driver.h"
#include "drivers/taito/ashnojoe_driver.h"
#include "drivers/taito/bublbobl_driver.h"
#include "drivers/taito/chaknpop_driver.h"
#include "drivers/taito/cybertnk_driver.h"
#include "drivers/taito/cyclemb_driver.h"
#include "drivers/taito/daisenpuu_driver.h"
#include "drivers/taito/darkmist_driver.h"
#include "drivers/taito/darius_driver.h"
#include "drivers/taito/emeraldhall_driver.h"
#include "drivers/taito/fhawk_driver.h"
#include "drivers/taito/fullthrottle_driver.h"
#include "drivers/taito/fx1a_driver.h"
#include "drivers/taito/galastrm_driver.h"
#include "drivers/taito/gladiatr_driver.h"
#include "drivers/taito/gseeker_driver.h"
#include "drivers/taito/halleys_driver.h"
#include "drivers/taito/kabukiz_driver.h"
#include "drivers/taito/kage_driver.h"
#include "drivers/taito/kikikai_driver.h"
#include "drivers/taito/lsasquad_driver.h"
#include "drivers/taito/lsys_driver.h"
#include "drivers/taito/mlanding_driver.h"
#include "drivers/taito/mmpanic_driver.h"
#include "drivers/taito/rainbow_driver.h"
#include "drivers/taito/roi_driver.h"
#include "drivers/taito/sbm_driver.h"
#include "drivers/taito/spacegun_driver.h"
#include "drivers/taito/spdheat_driver.h"
#include "drivers/taito/ssrj_driver.h"
#include "drivers/taito/taito5232_driver.h"
#include "drivers/taito/taito_driver.h"
#include "drivers/taito/taito_f3_driver.h"
#include "drivers/taito/taito_zsg2_driver.h"
#include "drivers/taito/taitosj_driver.h"
#include "drivers/taito/tinkle2_driver.h"
#include "drivers/taito/tnzs_driver.h"
#include "drivers/taito/twomindril_driver.h"
#include "drivers/taito/viofight_driver.h"

// Factories of the "taito" tag, in the order they are tried; Top Secret's
// record shares Rainbow Islands' factory under "capcom", after the Capcom
// family's own factories.
// The L-System's records go under "taito" and "hotb" with one factory.
// Dark Mist's records go under "taito" here and under "seibu" from the
// Seibu family.
void ssRegisterFamily_taito(ssDriverRegistry& registry) {
  RainbowIslandsDriver::Register(registry);
  // A second entry point of the same class, for a tag other than the one above. The order
  // described for "capcom" holds only if this function runs after the Capcom family's.
  RainbowIslandsDriver::RegisterCapcom(registry);
  FullThrottleDriver::Register(registry);
  MidnightLandingDriver::Register(registry);
  TaitoDriver::Register(registry);
  TaitoFX1ADriver::Register(registry);
  SBMDriver::Register(registry);
  DariusDriver::Register(registry);
  FightingHawkDriver::Register(registry);
  ViolenceFightDriver::Register(registry);
  TwoMinuteDrillDriver::Register(registry);
  SpacegunDriver::Register(registry);
  // This driver fills the sound program's queue itself and leaves the game's main processor out.
  // The Galactic Storm and Grid Seeker boards below run a 68EC020 main program over the same kind
  // of sound section, hence their own factories.
  TaitoF3Driver::Register(registry);
  GalacticStormDriver::Register(registry);
  GridSeekerDriver::Register(registry);
  TnzsDriver::Register(registry);
  KabukiZDriver::Register(registry);
  KikikaiDriver::Register(registry);
  TaitoLsysZ80Driver::Register(registry);
  BubbleBobbleDriver::Register(registry);
  LegendKageDriver::Register(registry);
  AshitanoJoeDriver::Register(registry);
  GladiatorDriver::Register(registry);
  CycleMaabouDriverDriver::Register(registry);
  LsaDriver::Register(registry);
  SDHDriver::Register(registry);
  HalleysCometDriver::Register(registry);
  TaitoSJDriver::Register(registry);
  SuperSpeedRaceJuniorDriver::Register(registry);
  Taito5232Driver::Register(registry);
  DaisenpuuDriver::Register(registry);
  // Covers the "taito" records only: the "seibu" ones come from the Seibu family, so removing this
  // call would not remove those.
  DarkMistDriver::Register(registry);
  CyberTankDriver::Register(registry);
  ArkanoidDriver::Register(registry);
  ChacknPopDriver::Register(registry);
  EmeraldHallDriver::Register(registry);
  Tinkle2Driver::Register(registry);
  ROIDriver::Register(registry);
  MmPanicDriver::Register(registry);
  TaitoZSG2Driver::Register(registry);
}
