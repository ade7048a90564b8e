// OKI MSM6258V: the one-voice ADPCM of the X68000, fed block by block by the
// host's DMA emulation through the end callback. Low nibble first; a stop
// lets the signal glide to zero through the decay pattern.
#pragma once

#include <cstdint>

#include "sound/chips/adpcm_voice.h"

class ssMSM6258V : public ssADPCM {
 public:
  explicit ssMSM6258V(ssADPCMEndCallback end_callback = nullptr);

  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t base_rate, int output_rate);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // The block the next start plays (memory owned by the host, which bounds
  // the length to it).
  void SetSampleAddress(const uint8_t* address) { address_ = address; }
  void SetSampleLength(uint32_t bytes) { length_ = bytes; }
  // Bit 0: the 8 MHz (0) or 4 MHz (1) master clock.
  void SetClockSelect(int bit) { clock_select_ = bit & 1; }
  // Bit 0 set: right output off; bit 1 set: left output off; bits 2-3 the
  // sampling divider.
  void WriteControl(uint8_t value);
  // 64 or more with an address set starts the block; bit 4 then stops it.
  void WriteCommand(uint8_t value);
  uint8_t ReadStatus() const { return control_; }

  // Sampling rate for a clock select and a divider (control bits 2-3).
  static uint32_t RateFor(int clock_select, int divider);

 private:
  uint32_t base_rate_ = 0;
  const uint8_t* address_ = nullptr;
  uint32_t length_ = 0;
  int clock_select_ = 0;
  uint8_t control_ = 8;
  ssChannelInfo info_;
};
