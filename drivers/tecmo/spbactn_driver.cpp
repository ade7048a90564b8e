/*
 * Fills in what the shared OPL board design leaves open: a constant description of the board, one
 * PCM chip and the handlers for the register window. The base class's Open maps memory from the
 * description and calls AddPcm before it runs the first boot cycles, so the handlers can use both
 * chips without checking them.
 */
#include "drivers/tecmo/spbactn_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "tecmo";
constexpr const char* kSubtypes[] = {"spbactn"};

// This board's clock, panel, chips, PCM default and map.
constexpr TecmoOplBoardSpec kSpec = {SpbactnDriver::kCpuClock, "SUPER PINBALL ACT", "YM3812", "MSM6295", 1, 144,
                                     0xEFFF, 0xF000, 0xF7FF, 0xF800, 0xFC20, 0xFC00};

// The listed PCM default comes from kSpec, the same value Open falls back to.
const ssDriverTypeRecord kRecords[] = {
    TecmoOplRecord(kTag, kSubtypes[0], "SUPER PINBALL ACTION", "MSM6295 mixing level", kSpec),
    {},
};

}  // namespace

SS_BOARD_FACTORY(SpbactnDriver, kTag, kSubtypes, kRecords);

// The base keeps a reference to kSpec, not a copy, so the spec must outlive the driver.
SpbactnDriver::SpbactnDriver()
    : TecmoBoardOf(kSpec, &SpbactnDriver::AcknowledgeZero, &SpbactnDriver::MemoryRead, &SpbactnDriver::MemoryWrite) {}

void SpbactnDriver::AddPcm(ssSoundTask& task, int mix) {
  pcm_ = Own(new ssMSM6295());
  task.StartChip(pcm_, mix, kPcmRate, pcm_rom_, sizeof(pcm_rom_));
}

uint32_t SpbactnDriver::MemoryRead(uint32_t address) {
  if (!instance_) return 0;
  switch (address & 0xFFFF) {
    case 0xF800:
      return instance_->pcm_->ReadStatus();
    case 0xF810:
    case 0xF811:
      return instance_->opl_[0]->Read(static_cast<int>(address & 1));
    case 0xFC00:
      return instance_->readback_;
    case 0xFC20:
      // Reading does not clear the latch; the code stays until the next Play.
      return instance_->latch_;
    default:
      return 0;
  }
}

void SpbactnDriver::MemoryWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  const uint8_t d = static_cast<uint8_t>(value);
  // 0xFC20 has no case here, so the program cannot change the latch.
  switch (address & 0xFFFF) {
    case 0xF800:
      instance_->pcm_->Write(0, d);
      break;
    case 0xF810:
    case 0xF811:
      instance_->opl_[0]->Write(static_cast<int>(address & 1), d);
      break;
    case 0xFC00:
      instance_->readback_ = d;
      break;
    default:
      break;
  }
}
