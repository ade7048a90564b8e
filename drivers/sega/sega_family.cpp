/*
 * Passes one registry to the static Register of the Sega driver classes, one call per class. It
 * creates no driver itself and keeps no state; what it settles is which classes take part and in
 * what order. A new driver needs its header included here and a call at the point where its
 * factory should be tried.
 */
#include "drivers/sega/sega_family.h"

#include "drivers/sega/megadrive_m68k_driver.h"
#include "drivers/sega/megadrive_z80_driver.h"
#include "drivers/sega/pico_driver.h"
#include "drivers/sega/sega32m_driver.h"
#include "drivers/sega/sega_119_driver.h"
#include "drivers/sega/sega_calorie_driver.h"
#include "drivers/sega/sega_angelkids_driver.h"
#include "drivers/sega/sega_bankp_driver.h"
#include "drivers/sega/sega_bingoc_driver.h"
#include "drivers/sega/sega_c2_driver.h"
#include "drivers/sega/sega_congo_driver.h"
#include "drivers/sega/sega_dreamcat_driver.h"
#include "drivers/sega/sega_enduro_driver.h"
#include "drivers/sega/sega_hangon_driver.h"
#include "drivers/sega/sega_model2_driver.h"
#include "drivers/sega/sega_model2a_driver.h"
#include "drivers/sega/sega_model3_driver.h"
#include "drivers/sega/sega_pengo_driver.h"
#include "drivers/sega/sega_s16a_driver.h"
#include "drivers/sega/sega_s16b_driver.h"
#include "drivers/sega/sega_sharrier_driver.h"
#include "drivers/sega/sega_sindbad_driver.h"
#include "drivers/sega/sega_smgp_driver.h"
#include "drivers/sega/sega_system18_driver.h"
#include "drivers/sega/sega_system24_driver.h"
#include "drivers/sega/sega_sys1_driver.h"
#include "drivers/sega/sega_systeme_driver.h"
#include "drivers/sega/sega_ufo_catcher_driver.h"
#include "drivers/sega/sega_ufocatch_driver.h"
#include "drivers/sega/sega_xboard_driver.h"
#include "drivers/sega/sega_yamato_driver.h"
#include "drivers/sega/sms_driver.h"

// Factories of the Sega tags ("sega", "megadrive", and "bootleg" for the
// Out Run bootleg set), in the order they are tried under each tag: the
// arcade boards between the Pico and the other console players.
void ssRegisterFamily_sega(ssDriverRegistry& registry) {
  SegaPicoDriver::Register(registry);
  SegaS16ADriver::Register(registry);
  SegaS16BDriver::Register(registry);
  SegaDriver::Register(registry);
  SuperMonacoGPDriver::Register(registry);
  HangOnDriver::Register(registry);
  ShrDriver::Register(registry);
  // One call covers both Enduro Racer boards, since the class lists the subtypes eropn and eropnx2
  // and tells them apart by its variant.
  EnduroRacerDriver::Register(registry);
  SegaSys24Driver::Register(registry);
  System18Driver::Register(registry);
  Sega32mDriver::Register(registry);
  SegaC2Driver::Register(registry);
  SegaSysEDriver::Register(registry);
  // Not the same class as UfoCatcherDriver further down, so neither call can stand in for the
  // other.
  SegaUfoCatcherDriver::Register(registry);
  Model2Driver::Register(registry);
  AngelKidsDriver::Register(registry);
  BingoCDriver::Register(registry);
  DreamCatchDriver::Register(registry);
  PengoDriver::Register(registry);
  SegaSys1Driver::Register(registry);
  UfoCatcherDriver::Register(registry);
  YamatoDriver::Register(registry);
  CongoDriver::Register(registry);
  // The board shares CongoDriver's design but needs its own call, because CongoDriver lists congo
  // as its one subtype.
  SindBadDriver::Register(registry);
  Sega119Driver::Register(registry);
  CalorieDriver::Register(registry);
  BankPanicDriver::Register(registry);
  SMSDriver::Register(registry);
  MegaDriveM68kAndZ80Driver::Register(registry);
  MegaDriveZ80Driver::Register(registry);
  // Model2ADriver is a class apart from Model2Driver above, so this is no repeated registration.
  Model2ADriver::Register(registry);
  Model3Driver::Register(registry);
}
