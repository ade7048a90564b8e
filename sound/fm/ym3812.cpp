/*
 * Sets up the shared OPL class as a YM3812 with a chosen output side and stream module.
 */
#include "sound/fm/ym3812.h"

#include <iterator>

#include "classic/sound/opl.h"
#include "hwout/direct_device.h"

namespace {
constexpr ssOPLChip::Model kYM3812 = {"YM3812", OPL_TYPE_YM3812, ssYM3812::kChannels, true};
}

ssYM3812::ssYM3812(int timer_a_id, int timer_b_id, int side)
    : ssOPLChip(kYM3812, timer_a_id, timer_b_id, NormaliseSide(side)) {}

bool ssYM3812::Init(uint32_t clock, int output_rate, int real_chip) {
  static constexpr DeviceChoice kDevices[] = {{SS_DEV_YM3812, 1}, {SS_DEV_YM3526, 1}, {SS_DEV_YMF262, 4}};
  // real_chip counts from 1, modules from 0: 2 gives module 1, and 0 or less gives -1, no module.
  return InitChip(clock, output_rate, real_chip > 0 ? real_chip - 1 : -1, kDevices, int(std::size(kDevices)));
}
