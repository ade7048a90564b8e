/*
 * Supplies the Congo board code with this game's layout and replaces its way of sending codes.
 */
#include "drivers/sega/sega_sindbad_driver.h"

#include <iterator>

#include "cpu/env/cpu_info.h"
#include "drivers/base/driver_registry.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"sindbadm"};
constexpr int kPsgMix = 192;

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "sindbadm",
     {"SINDBAD MYSTERY"},
     {{"code", "program code"}},
     {{"dcsg1_mix", kPsgMix, "SN76489 #1 mixing level"}, {"dcsg2_mix", kPsgMix, "SN76489 #2 mixing level"}}},
    {},
};

}  // namespace

const CongoDriver::Layout SindBadDriver::kSindBadLayout = {
    "SINDBAD MYSTERY", 1.0 / 232, 2000000, 0x8000, 0xE000, 0xE000, 0xA000, 0xA000, 0xC000, true, false,
};

SS_BOARD_FACTORY(SindBadDriver, kTag, kSubtypes, kRecords);

bool SindBadDriver::Play(int code) {
  // The latch is filled first, so that the NMI routine cannot pick up the previous code.
  SetLatch(code);
  GetCpu().PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool SindBadDriver::Stop() {
  // Stopping is code 0 sent like any other; silencing is left to the sound program.
  return Play(0);
}
