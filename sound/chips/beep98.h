// The PC speaker: of the PC-98 (a uPD8253 timer channel and the beep-off
// bit) and of the PC-AT (an Intel 8253 channel and the speaker gate). The
// host passes the timer's divider and the two enable bits; the chip renders
// a square wave of clock / divider with 32-fold oversampling.
//
// One output: 16-bit mono to both sides, between -2048 and +2048.
// A divider of 0 counts as 65536, as the 8253 counts it.
//
// Threads: written and rendered on the sound thread.
#pragma once

#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssBEEP98 : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  static constexpr uint32_t kDefaultClock = 2457600;  // PC-98 8253 input at 2.4576 MHz
  static constexpr int kOversampling = 32;
  static constexpr int kImageSize = 4;

  ssBEEP98();

  // ---- beep98.cpp ----------------------------------------------------------------
  // i8253 non-zero: the PC-AT speaker ("I8253 BEEP #0"), else the PC-98's.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  int Init(uint32_t clock, int output_rate, int i8253);
  void SetDivider(uint32_t divider);
  void SetGateOff(uint8_t value);  // PC-AT speaker gate (non-zero: off)
  void SetBeepOff(uint8_t value);  // PC-98 beep-off bit (non-zero: off)

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &channel_; }
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests -----------------------------------------------------------
  uint32_t GetPhase() const { return phase_; }
  uint32_t GetStep() const { return step_; }

 private:
  void ShowKey();
  bool Sounding() const { return !beep_off_ && !gate_off_; }

  ssChannelInfo channel_;
  double scale_ = 32768.0 / 44100.0;  // phase units per clock, per output frame
  uint32_t phase_ = 0;                // bit 19 is the square wave
  uint32_t step_ = 0;                 // phase per sub-step
  uint8_t beep_off_ = 1;
  uint8_t gate_off_ = 0;
  uint8_t image_[kImageSize] = {};    // divider low, high, beep-off, gate
  uint32_t clock_hz_ = kDefaultClock;
};
