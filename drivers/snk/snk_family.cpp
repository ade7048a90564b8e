/*
 * Connects the SNK board drivers to the driver registry: one call runs the static Register of each
 * on the registry passed in. Tnk3Driver, SnkDriver and Snk68Driver share the tag "snk" and are
 * told apart by subtype, so another driver under that tag needs a subtype of its own.
 */
#include "drivers/snk/snk_family.h"

#include "drivers/snk/aso_driver.h"
#include "drivers/snk/bbusters_driver.h"
#include "drivers/snk/hal21_driver.h"
#include "drivers/snk/mainsnk_driver.h"
#include "drivers/snk/marvins_driver.h"
#include "drivers/snk/neogeo_driver.h"
#include "drivers/snk/nextspace_driver.h"
#include "drivers/snk/ngp_driver.h"
#include "drivers/snk/snk68_driver.h"
#include "drivers/snk/snk_opl_driver.h"
#include "drivers/snk/tnk3_driver.h"

// Factories of the "snk" and "neogeo" tags, in the order they are tried.
void ssRegisterFamily_snk(ssDriverRegistry& registry) {
  NeogeoPokectDriver::Register(registry);
  Tnk3Driver::Register(registry);
  ASO_Driver::Register(registry);
  SnkDriver::Register(registry);
  Hal21Driver::Register(registry);
  SNKMainEvent::Register(registry);
  MarvinsDriver::Register(registry);
  NeoGeoDriver::Register(registry);
  NextSpaceDriver::Register(registry);
  BbustersDriver::Register(registry);
  Snk68Driver::Register(registry);
}
