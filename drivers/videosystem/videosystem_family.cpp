/*
 * Registers the drivers of this family by calling each class's static Register in turn. A new
 * driver needs its header and a call here to be included.
 */
#include "drivers/videosystem/videosystem_family.h"

#include "drivers/videosystem/aerofgt_driver.h"
#include "drivers/videosystem/f1gp_driver.h"
#include "drivers/videosystem/fromanc2_driver.h"
#include "drivers/videosystem/hatris_driver.h"
#include "drivers/videosystem/pipedrm_driver.h"
#include "drivers/videosystem/rabiolep_driver.h"
#include "drivers/videosystem/tail2nos_driver.h"
#include "drivers/videosystem/taotaido_driver.h"
#include "drivers/videosystem/welltris_driver.h"

// Factories of the "videosystem" tag (and "tecmo" for V Goal Soccer), in the
// order they are tried.
void ssRegisterFamily_videosystem(ssDriverRegistry& registry) {
  // The sequence is significant, since an earlier factory is tried first; put a new call where its
  // driver should be tried.
  AerofgtDriver::Register(registry);
  F1GPDriver::Register(registry);
  PipedrmDriver::Register(registry);
  Fromanc2Driver::Register(registry);
  TaotaidoDriver::Register(registry);
  WelltrisDriver::Register(registry);
  HatrisDriver::Register(registry);
  Tail2nosDriver::Register(registry);
  RabioLepDriver::Register(registry);
}
