// Mighty Guy's custom sample chip: 8-bit unsigned samples from its own 32 KB
// ROM played one byte at a time into a DAC, reached through a register
// select port and a data port. A byte of 0x80 is played and ends the sample.
// The chip also has a timer whose expiry the sound program reads as a flag.
//
// Registers (every write is also kept in the register file):
//   0x11  0: stop playing
//   0x18  rate factor f = bits 4-5 + 1; samples at f x 1302.083 Hz
//   0x32  2: play from the start address
//   0x40  run the timer at f x 446.43 Hz
//   0x41  stop the timer and clear its flag; read: the flag (1 or 0)
//   0x51  start address, high byte; 0x52 low byte
//   0x90  a value register read back as written
#pragma once
#include <cstdint>
#include <memory>

class ssDAC;
class ssTimer;

class MightyGuySampleChip {
 public:
  static constexpr int kRomSize = 0x8000;
  static constexpr double kRateUnit = 1302.0833333333333;
  static constexpr double kTimerUnit = 446.42857142857144;
  static constexpr uint8_t kEndByte = 0x80;
  enum Register : uint8_t {
    kStop = 0x11,
    kRate = 0x18,
    kPlay = 0x32,
    kTimerRun = 0x40,
    kTimerStop = 0x41,
    kStartHigh = 0x51,
    kStartLow = 0x52,
    kValue = 0x90,
  };

  // `rom` holds kRomSize bytes; the DAC is the caller's. The two timers are
  // made here, under the given ids, at the default period and enabled.
  MightyGuySampleChip(const uint8_t* rom, ssDAC* dac, int flag_timer_id, int sample_timer_id);
  ~MightyGuySampleChip();
  MightyGuySampleChip(const MightyGuySampleChip&) = delete;
  MightyGuySampleChip& operator=(const MightyGuySampleChip&) = delete;

  void Select(uint8_t reg) { select_ = reg; }
  void Write(uint8_t data);
  uint8_t Read() const;

  // The flag timer's expiry: the flag is set.
  void OnFlagTimer() { timer_flag_ = 1; }
  // The sample timer's expiry: while playing, the byte at the current
  // address goes to the DAC and the address moves on (wrapping within the
  // ROM); the end byte stops the sample.
  void OnSampleTimer();

  // State, for the board and the tests.
  uint8_t GetSelect() const { return select_; }
  uint16_t GetStartAddress() const { return start_; }
  uint16_t GetCurrentAddress() const { return current_; }
  int GetRateFactor() const { return rate_factor_; }
  double GetSampleRate() const { return rate_factor_ * kRateUnit; }
  bool IsPlaying() const { return playing_ != 0; }
  bool GetTimerFlag() const { return timer_flag_ != 0; }
  ssTimer* GetFlagTimer() const { return flag_timer_.get(); }
  ssTimer* GetSampleTimer() const { return sample_timer_.get(); }

 private:
  const uint8_t* rom_;
  ssDAC* dac_;
  std::unique_ptr<ssTimer> flag_timer_;
  std::unique_ptr<ssTimer> sample_timer_;
  uint8_t select_ = 0xFF;
  uint16_t start_ = 0;
  uint16_t current_ = 0;
  uint8_t rate_factor_ = 2;
  uint8_t value_ = 0x18;
  uint8_t timer_flag_ = 0;
  uint8_t playing_ = 0;
  uint8_t registers_[256] = {};
};
