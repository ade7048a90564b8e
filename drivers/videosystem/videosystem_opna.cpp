/*
 * Holds what the YM2608 boards share: the code and ADPCM images, the chip, the clock and the timer
 * interrupts. A derived Open calls LoadAndStartZ80, maps its memory and ports, then calls ResetZ80
 * and InitChip; UploadAdpcm serves a later FinishStart.
 */
#include "drivers/videosystem/videosystem_opna.h"

#include <cstring>
#include <iterator>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2608.h"

VsOpnaBoard::VsOpnaBoard(double cpu_clock)
    : ssBoardDriver(0.0),
      cpu_clock_(cpu_clock),
      chip_(Own(ssYM2608::Create(kBoardFmTimerA, kBoardFmTimerB, 1, true, false, SS_ENGINE_CLASSIC, ssTaskChipSettings(),
                                 ssYM2608::kYM2608))),
      code_(new uint8_t[kCodeSize]()),
      adpcm_(new uint8_t[kAdpcmSize]) {
  // Bytes that no sample file covers keep this fill.
  std::memset(adpcm_.get(), 0x80, kAdpcmSize);
}

// Loads the images and initialises the CPU but runs no cycles; StartCpu is left to ResetZ80 so
// that the board can map its memory in between. On a failed load it returns before touching the
// CPU.
bool VsOpnaBoard::LoadAndStartZ80(ssIfDriverConfig* config, cpu_irq_callback ack) {
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false},
      {"pcm", adpcm_.get(), kAdpcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  vector_ = kVector;
  cpu_.Init(&z80_info, ack);
  cpumem_set_bus16_be();
  return true;
}

void VsOpnaBoard::ResetZ80() {
  StartCpu();
}

void VsOpnaBoard::InitChip() {
  chip_->Init(kFmClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), adpcm_.get(), kAdpcmSize, true, false);
  chip_->SetIrqTarget(this, kBoardFmIrqRelease);
}

void VsOpnaBoard::UploadAdpcm() { chip_->UploadAdpcmToRealChip(adpcm_.get(), kAdpcmSize, false, ssSoundTask::GetInstance()); }

void VsOpnaBoard::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, cpu_clock_);
}

void VsOpnaBoard::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVector;
  ssBoardFmInterruptRelay(cpu_, id);
}
