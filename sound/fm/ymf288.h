// YMF288 (OPN3-L) for the PC machine hosts and home-computer players: the
// YM2608 register map without the ADPCM-B unit and without the prescaler,
// with the YMF288's identification (2), status masks, register read-back
// mode (part-1 register 0x20 bit 1) and six-channel switch (0x29 bit 7).
// A thin chip over an ssYM2608 made in YMF288 mode on the engine of
// `ym2608_type`; synthesis, timers, real-hardware mirroring and the channel
// view stay in the inner chip (its ssFMTimer part carries the timer
// interrupt: GetChip()).
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/fm/ym2608.h"

class ssYMF288 : public ssSoundChip {
 public:
  // SSG part volume after Init, half-decibel steps (-9 dB).
  static constexpr int kSsgPartVolume = -18;

  ssYMF288(int timer_a_id, int timer_b_id, int real_chip, bool slot_view);
  ~ssYMF288() override;
  ssYMF288(const ssYMF288&) = delete;
  ssYMF288& operator=(const ssYMF288&) = delete;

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

  // The inner chip's Init without ADPCM memory, then its part volumes: FM,
  // rhythm and ADPCM 0, SSG kSsgPartVolume.
  bool Init(uint32_t clock);
  // Ports 0-3 as on the YM2608, filtered for the YMF288.
  void Write(int port, int data);
  uint8_t Read(int port);

  ssYM2608* GetChip() const { return chip_; }
  bool ReadBackMode() const { return read_back_; }
  bool SixChannelMode() const { return six_channels_; }

 private:
  ssYM2608* chip_;
  bool read_back_ = false;
  uint8_t latch1_ = 0;
  uint8_t latch2_ = 0;
  bool part2_selected_ = false;
  bool six_channels_ = false;
};
