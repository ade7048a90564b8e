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

#include "sound/fm/wrapped_chip.h"
#include "sound/fm/ym2608.h"

class ssYMF288 : public ssWrappedChip<ssYM2608> {
 public:
  // SSG part volume after Init, half-decibel steps (-9 dB).
  static constexpr int kSsgPartVolume = -18;

  // The inner YM2608 takes its engine from settings (`ym2608_type`).
  ssYMF288(int timer_a_id, int timer_b_id, int real_chip, bool slot_view, const ssChipSettings& settings);

  // The inner chip's Init without ADPCM memory, then its part volumes: FM,
  // rhythm and ADPCM 0, SSG kSsgPartVolume.
  bool Init(uint32_t clock, int output_rate);
  // Ports 0-3 as on the YM2608, filtered for the YMF288.
  void Write(int port, int data);
  uint8_t Read(int port);

  bool ReadBackMode() const { return read_back_; }
  bool SixChannelMode() const { return six_channels_; }

 private:
  bool read_back_ = false;
  uint8_t latch1_ = 0;
  uint8_t latch2_ = 0;
  bool part2_selected_ = false;
  bool six_channels_ = false;
};
