// A chip that presents another chip it owns: the sound, channel view,
// volumes, register dump and mute mask are the inner chip's; the wrapper
// keeps its own name, clock and register-area size and filters the bus
// traffic (ssMono2151, ssYMF288).
#pragma once

#include <cstdint>

#include "core/sound_chip.h"

template <class Inner>
class ssWrappedChip : public ssSoundChip {
 public:
  ~ssWrappedChip() override { delete chip_; }
  ssWrappedChip(const ssWrappedChip&) = delete;
  ssWrappedChip& operator=(const ssWrappedChip&) = delete;

  int GetOutputCount() override { return chip_->GetOutputCount(); }
  ssOutputFormat GetOutputFormat(int output) override { return chip_->GetOutputFormat(output); }
  void SetVolume(int output, int gain, int level) override { chip_->SetVolume(output, gain, level); }
  int16_t GetVolume(int output, int gain) override { return chip_->GetVolume(output, gain); }
  int GetChannelCount() override { return chip_->GetChannelCount(); }
  ssChannelInfo* GetChannelInfo(int channel) override { return chip_->GetChannelInfo(channel); }
  int DumpRegisters(uint8_t* dest, int max_len, int start) override {
    return chip_->DumpRegisters(dest, max_len, start);
  }
  void Render(void** outputs, unsigned frames, unsigned output_count) override {
    chip_->Render(outputs, frames, output_count);
  }
  void SetMuteMask(uint64_t mask) override { chip_->SetMuteMask(mask); }
  uint64_t GetMuteMask() override { return chip_->GetMuteMask(); }

  Inner* GetChip() const { return chip_; }

 protected:
  // Takes ownership of the inner chip.
  explicit ssWrappedChip(Inner* chip) : chip_(chip) {}

  Inner* chip_;
};
