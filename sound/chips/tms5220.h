// Texas Instruments TMS5220 speech synthesiser. The speech comes from the
// classic core (classic/sound/tms5220.*) at clock / 80 samples per second;
// this class owns one core state, converts that rate to the output rate by
// linear interpolation (14-bit fraction), keeps a one-channel display that
// lights while the core's speech buffer holds data, and passes the data,
// status, ready and interrupt lines through.
//
// One output: 16-bit mono to both sides. Long slices are rendered in pieces
// of at most 10,000 core samples.
//
// Threads: written, read and rendered on the sound thread.
#pragma once

#include <cstdint>

#include "classic/sound/tms5220.h"
#include "core/sound_chip.h"
#include "sound/chips/one_output_chip.h"

class ssTMS5220 : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  static constexpr int kCoreSamples = 10000;  // core samples pulled at a time
  static constexpr uint32_t kOne = 16384;     // interpolation fraction

  ssTMS5220();
  ~ssTMS5220() override;

  // ---- tms5220.cpp -----------------------------------------------------------------
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate);
  void Write(uint32_t offset, uint8_t data);
  uint8_t ReadStatus();
  bool IsReady() const;
  bool GetIrq() const;
  void Reset();
  // A board may switch the speech clock (two dividers of its master clock).
  void SetClock(uint32_t clock);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int channel) override { return channel <= 0 ? &channel_ : nullptr; }
  int DumpRegisters(uint8_t*, int, int) override { return 0; }
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests ---------------------------------------------------------
  uint32_t GetStep() const { return step_; }
  tms5220_state* GetCore() const { return core_; }

 private:
  void UpdateDisplay();

  tms5220_state* core_ = nullptr;
  int32_t output_rate_ = 0;
  int16_t previous_ = 0;
  int16_t current_ = 0;
  uint32_t step_ = 0;      // core samples per output sample, 14 fractional bits
  uint32_t position_ = 0;  // between previous and current, 14 fractional bits
  ssChannelInfo channel_;
  int32_t buffer_[kCoreSamples] = {};
};
