// PCM part of the PC-9801-86 sound board: a 32 KB FIFO the music program
// fills through an I/O port, eight sample rates, 8- or 16-bit samples in
// mono (left or right) or stereo, a 16-step volume and a FIFO-level
// interrupt. The chip converts the FIFO's samples to the output rate as it
// renders and signals the interrupt through a timer in emulated time.
//
// Ports as the host passes them (the low four bits of the board's port):
// 0 latch, 6 volume / FIFO status, 8 FIFO control, 10 DAC mode (or the
// interrupt threshold), 12 FIFO data.
//
// One output: 16-bit interleaved stereo.
//
// Threads: written, read and rendered on the sound thread; the timer's
// callback runs on the sound thread inside the scheduler.
#pragma once

#include <cstdint>
#include <memory>

#include "core/sound_chip.h"
#include "core/timer.h"
#include "sound/chips/one_output_chip.h"

class ss86PCM : public ssOneOutputChip<SS_OUTPUT_STEREO16> {
 public:
  static constexpr int kFifoSize = 32768;
  static constexpr int kStagingSize = 32;
  static constexpr int kViewSize = 32;
  static constexpr int kMuteBlock = 128;  // frames per piece while muted
  // Eight times the sample rates of FIFO control bits 0-2.
  static constexpr int kRateTable[8] = {352800, 264600, 176400, 132300, 88200, 66150, 44010, 33075};

  explicit ss86PCM(int timer_id);
  ~ss86PCM() override;

  // ---- pc98_86pcm.cpp --------------------------------------------------------------
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(int output_rate);
  void Write(uint32_t port, uint8_t data);
  uint8_t Read(uint32_t port);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &channel_; }
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // ---- state, for tests and the host ---------------------------------------------
  ssTimer* GetTimer() const { return timer_.get(); }
  int GetFifoCount() const { return fifo_count_; }
  int GetThreshold() const { return threshold_; }
  int GetMultiplier() const { return multiplier_; }
  uint8_t GetInterruptFlag() const { return irq_flag_; }
  int GetStep() const { return step_; }

 private:
  static bool FireWhileFlagged(void* context);
  int Mode() const { return (dac_ >> 4) & 7; }
  void SetRate(int code);
  void UpdateTimerPeriod();
  void ClearConversion();
  void Refill();
  bool Fetch();
  void Convert(int16_t* out, unsigned frames);

  std::unique_ptr<ssTimer> timer_;
  ssChannelInfo channel_;
  int output_rate_ = 44100;
  int phase_ = 0;          // 1/1024 of a sample
  int step_ = 0;           // source samples per output sample x 1024
  int inverse_step_ = 0;   // output samples per source sample x 1024
  struct Side {
    int current = 0;
    int previous = 0;
  } side_[2];              // left (or the only side), right
  int multiplier_ = 24;    // 32 is unity
  int volume_level_ = 16;
  int fifo_pos_ = 0;
  int fifo_count_ = 0;
  int staging_pos_ = 0;
  int staging_count_ = 0;
  int threshold_ = 0;
  uint8_t control_ = 0;
  uint8_t dac_ = 0x32;
  uint8_t latch_ = 0;
  uint8_t irq_flag_ = 0;   // 0 or 0x10
  uint8_t read_toggle_ = 0;
  uint8_t view_[kViewSize] = {};  // mirror of ports 0-15, status words, spare bytes
  uint8_t staging_[kStagingSize] = {};
  uint8_t fifo_[kFifoSize] = {};
};
