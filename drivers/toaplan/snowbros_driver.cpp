/*
 * Runs the board's own Z80 program from one loaded image and lets it play the YM3812 through the
 * port handlers of ToaplanOplBoard. Open loads the image, maps it, starts the Z80 and then sets up
 * the chip. Play leaves a code in the port file that PortRead answers from, and Stop sends a
 * reserved code the same way.
 */
#include "drivers/toaplan/snowbros_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/z80_board.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "toaplan";
constexpr const char* kSubtypes[] = {"snowbros"};
constexpr int kOplMix = 384;
constexpr uint32_t kOplClock = 3000000;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "snowbros", {"SNOW BROTHERS"}, {{"code", "program code"}}, {{"opl_mix", kOplMix, "YM3812 mixing level"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(SnowBrosDriver, kTag, kSubtypes, kRecords);

SnowBrosDriver::SnowBrosDriver() : ToaplanOplBoard(kCpuClock, 0x100) {}

bool SnowBrosDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SNOW BROS", driver_cpu::kZ80, driver_cpu::kNone, "YM3812");
  const int mix = ssBoardOptionOr(config, "opl_mix", kOplMix);
  // Items past the image's end are cut there.
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  // The map rows below point straight into image_, so the items must be loaded before the Z80
  // starts on them.
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  const Z80MapRow rows[] = {
      {0x0000, 0x7FFF, Z80MapRow::kRom, image_},
      {0x8000, 0x87FF, Z80MapRow::kData, image_ + 0x8000},
  };
  StartZ80(rows, 0xFF, &SnowBrosDriver::PortRead, &SnowBrosDriver::PortWrite);

  opl_->Init(kOplClock, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetVolume(0, 0, mix);
  opl_->SetIrqTarget(this, kBoardFmIrqRelease);
  task.AddChip(opl_);
  return true;
}

bool SnowBrosDriver::Play(int code) {
  // The latch is filled before the NMI, so the handler finds the new code. Only the low eight bits
  // survive: 0x105 becomes 5.
  ports_[kCodePort] = static_cast<uint8_t>(code);
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  return true;
}

bool SnowBrosDriver::Stop() { return Play(kStopCode); }
