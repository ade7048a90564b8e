/*
 * Registers the sound drivers of the Konami boards with the registry it is given, one static
 * Register call after another. There is no condition and no result, so each call is made on every
 * run. The function keeps no state of its own; the sequence of calls is the one thing it decides.
 * A new board needs both its include above and a call in this list.
 */
#include "drivers/konami/konami_family.h"

#include "drivers/konami/bladestl_driver.h"
#include "drivers/konami/bottom9_driver.h"
#include "drivers/konami/chqflag_driver.h"
#include "drivers/konami/combatsc_driver.h"
#include "drivers/konami/contra_driver.h"
#include "drivers/konami/crimfght_driver.h"
#include "drivers/konami/cuebrick_driver.h"
#include "drivers/konami/ddribble_driver.h"
#include "drivers/konami/divebomb_driver.h"
#include "drivers/konami/fastlane_driver.h"
#include "drivers/konami/gberet_driver.h"
#include "drivers/konami/gx400_driver.h"
#include "drivers/konami/gx_mother_driver.h"
#include "drivers/konami/gyruss_driver.h"
#include "drivers/konami/hexion_driver.h"
#include "drivers/konami/hornet_driver.h"
#include "drivers/konami/hotchase_driver.h"
#include "drivers/konami/ironhors_driver.h"
#include "drivers/konami/surpatk_driver.h"
#include "drivers/konami/jailbrek_driver.h"
#include "drivers/konami/k054539_driver.h"
#include "drivers/konami/k054539x2_driver.h"
#include "drivers/konami/kontest_driver.h"
#include "drivers/konami/labyrunr_driver.h"
#include "drivers/konami/konami_opl_driver.h"
#include "drivers/konami/konami_opm_driver.h"
#include "drivers/konami/mainevt_driver.h"
#include "drivers/konami/megazone_driver.h"
#include "drivers/konami/mikie_driver.h"
#include "drivers/konami/overdrive_driver.h"
#include "drivers/konami/parodius_driver.h"
#include "drivers/konami/pingpong_driver.h"
#include "drivers/konami/rocknrage_driver.h"
#include "drivers/konami/rollerg_driver.h"
#include "drivers/konami/shaolins_driver.h"
#include "drivers/konami/timeplt_driver.h"
#include "drivers/konami/trackfld_driver.h"
#include "drivers/konami/tsururin_driver.h"
#include "drivers/konami/twin16_driver.h"
#include "drivers/konami/weclemans_driver.h"
#include "drivers/konami/xmen_driver.h"
#include "drivers/konami/yiear_driver.h"

// Factories of the "konami" tag, in the order they are tried.
void ssRegisterFamily_konami(ssDriverRegistry& registry) {
  // The include list runs in a different order and has no effect on the result, but moving a call
  // changes which driver is tried earlier. Put a new driver ahead of an existing one only if it
  // should be tried before it.
  Twin16Driver::Register(registry);
  KonamiOPMDriver::Register(registry);
  WecLeMansDriver::Register(registry);
  MainEventDriver::Register(registry);
  Bottom9Driver::Register(registry);
  ChequeredFlagDriver::Register(registry);
  CrimeFightersDriver::Register(registry);
  HotChaseDriver::Register(registry);
  XmenDriver::Register(registry);
  // Answers for the subtypes polycomm, lethal, prmrsocr, gijoe and mtlchamp, the boards with a
  // single 054539.
  K054539Driver::Register(registry);
  // Shares the tag "konami" with the driver above, so the subtype has to tell them apart: this one
  // lists 054539x2, dadandan, gaiapolis and mystwarr. The two lists have no name in common, and a
  // name added to one should stay out of the other.
  K054539x2Driver::Register(registry);
  ParodiusDriver::Register(registry);
  KonamiOPLDriver::Register(registry);
  RollerGamesDriver::Register(registry);
  OverDriveDriver::Register(registry);
  HornetDriver::Register(registry);
  HexionDriver::Register(registry);
  DiveBombDriver::Register(registry);
  TsururinKunDriver::Register(registry);
  GxMotherDriver::Register(registry);
  BladesOfSteelDriver::Register(registry);
  CombatSchoolDriver::Register(registry);
  ContraDriver::Register(registry);
  RocknRageDriver::Register(registry);
  JailBreakDriver::Register(registry);
  DoubleDribbleDriver::Register(registry);
  IronHorseDriver::Register(registry);
  SurpriseAttackDriver::Register(registry);
  YieArDriver::Register(registry);
  PingPongDriver::Register(registry);
  ShaolinsDriver::Register(registry);
  FastLaneDriver::Register(registry);
  LabyrinthRunnerDriver::Register(registry);
  TimePilotDriver::Register(registry);
  Gx400Driver::Register(registry);
  TrackFieldDriver::Register(registry);
  MikieDriver::Register(registry);
  MegaZoneDriver::Register(registry);
  GyrussDriver::Register(registry);
  KonamiTestDriver::Register(registry);
  GreenBeretDriver::Register(registry);
  CueBrickDriver::Register(registry);
}
