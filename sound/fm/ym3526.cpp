/*
 * Sets up the shared OPL class as a YM3526 with mono output and a list of real devices; everything
 * after Init runs in ssOPLChip.
 */
#include "sound/fm/ym3526.h"

#include <iterator>

#include "classic/sound/opl.h"
#include "hwout/direct_device.h"

namespace {
constexpr ssOPLChip::Model kYM3526 = {"YM3526", OPL_TYPE_YM3526, ssYM3526::kChannels, true};
}

ssYM3526::ssYM3526(int timer_a_id, int timer_b_id)
    : ssOPLChip(kYM3526, timer_a_id, timer_b_id, SS_OUTPUT_MONO32) {}

bool ssYM3526::Init(uint32_t clock, int output_rate) {
  // The second number multiplies the clock: at 3 MHz the YMF262 needs 12 MHz.
  static constexpr DeviceChoice kDevices[] = {
      {SS_DEV_YM3526, 1}, {SS_DEV_Y8950, 1}, {SS_DEV_YM3812, 1}, {SS_DEV_YMF262, 4}};
  return InitChip(clock, output_rate, 0, kDevices, int(std::size(kDevices)));
}
