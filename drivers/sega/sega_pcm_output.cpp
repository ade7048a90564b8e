/*
 * Joins one ssSEGAPCM to the mixer, a low-pass filter and a CPU's memory map. Create comes first:
 * until it has made a chip, Attach returns without registering anything, reads give 0xFF and
 * writes are dropped. The memory handlers are static, so they find their object through
 * window_owner_, which holds the output that installed last.
 */
#include "drivers/sega/sega_pcm_output.h"

#include <cstdint>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "drivers/base/board_driver.h"
#include "sound/chips/lowpass.h"
#include "sound/chips/segapcm.h"
#include "titles/driver_config.h"

SegaPcmOutput::SegaPcmOutput() : filter_(std::make_unique<ssLowPassFilter>()) {}

SegaPcmOutput* SegaPcmOutput::window_owner_ = nullptr;

SegaPcmOutput::~SegaPcmOutput() {
  // An output that a later InstallWindow displaced must leave the pointer alone, or the new
  // owner's window would go dead.
  if (window_owner_ == this) window_owner_ = nullptr;
}

void SegaPcmOutput::Create(int type) { chip_ = std::make_unique<ssSEGAPCM>(type); }

void SegaPcmOutput::Attach(ssIfDriverConfig* config, int pcm_mix) {
  if (!chip_) return;
  ssSoundTask& task = ssSoundTask::GetInstance();
  chip_->SetVolume(0, 0, pcm_mix);
  task.AddChip(chip_.get());
  const int order = ssBoardOptionOr(config, "pcm_lpf_order", 0);
  const int freq = ssBoardOptionOr(config, "pcm_lpf_freq", 0);
  filter_->Init(chip_->GetOutputFormat(0), task.GetSettings().effective_sampling_rate(), order, freq);
  task.AddFilterChip(chip_.get());
}

void SegaPcmOutput::Filter(int group, void** outputs, unsigned frames) {
  if (group == 0) filter_->Apply(outputs, frames);
}

// Folding to 8 bits repeats the same 256 addresses through a larger window: 0xF123 reaches 0x23.
uint8_t SegaPcmOutput::Read(uint32_t address) const { return chip_ ? chip_->Read(address & 0xFF) : 0xFF; }

void SegaPcmOutput::Write(uint32_t address, uint8_t value) {
  if (chip_) chip_->Write(address & 0xFF, value);
}

void SegaPcmOutput::InstallWindow(uint32_t start, uint32_t end) {
  window_owner_ = this;
  cpumem_install_read(start, end, &SegaPcmOutput::WindowRead);
  cpumem_install_write(start, end, &SegaPcmOutput::WindowWrite);
}

uint32_t SegaPcmOutput::WindowRead(uint32_t address) { return window_owner_ ? window_owner_->Read(address) : 0xFF; }

void SegaPcmOutput::WindowWrite(uint32_t address, uint32_t value) {
  if (window_owner_) window_owner_->Write(address, static_cast<uint8_t>(value));
}
