// Sega Model 1 and early Model 2 (Daytona USA) sound board: a 68000 at
// 10 MHz runs the game's sound program, two 315-5560 multi-PCM chips play
// from a 4 MB sample ROM each (1 MB banks) and a YM3438 adds FM. The main
// processor's command bytes reach the 68000 through a 32-byte FIFO: every
// 50 ms a non-empty FIFO raises level 2, and each read of 0xC20001 takes one
// byte and drops the level.
//
// 68000 map: 0x000000-0x01FFFF and 0x080000-0x09FFFF the two halves of the
// 256 KB program area (its images keep each 16-bit word low byte first),
// 0xF00000-0xF0FFFF work RAM, 0xC00000-0xDFFFFF the board registers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssMemoryDump;
class ssSEGAPCM2;
class ssTimer;
class ssYM2612;

class Model2Driver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 10000000.0;
  static constexpr uint32_t kOpnClock = 8000000;
  static constexpr uint32_t kPcmRate = 44100;
  static constexpr size_t kProgramSize = 0x40000;
  static constexpr size_t kRamSize = 0x10000;
  static constexpr size_t kSampleSize = 0x400000;
  static constexpr size_t kPcmBank = 0x100000;
  static constexpr int kFifoSize = 32;
  static constexpr int kCommandTimerId = 3;
  static constexpr double kCommandPeriod = 0.05;
  static constexpr int kCommandLevel = 2;
  static constexpr uint32_t kViewSize = 512;

  SS_BOARD_FACTORY_DECL;
  static Model2Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  // Queues the prefix (when pre_cmd > 0), bits 8-15 and bits 0-7 of the
  // code; false, and nothing queued, when they do not all fit.
  bool Play(int code) override;
  bool Stop() override;

  // The board registers over 0xC00000-0xDFFFFF, every access width (also
  // reached by the tests). One byte is read or written.
  static uint32_t Read(uint32_t address);
  static void Write(uint32_t address, uint32_t value);

  // State, for tests.
  const uint8_t* GetProgram() const { return program_.data(); }
  const uint8_t* GetRam() const { return ram_.data(); }
  const uint8_t* GetSamples(int n) const { return samples_[n & 1].data(); }
  int GetFifoCount() const { return (write_index_ - read_index_ + kFifoSize) % kFifoSize; }
  ssYM2612* GetOpn() const { return opn_.get(); }
  ssSEGAPCM2* GetPcm(int n) const { return pcm_[n & 1].get(); }
  ssMemoryDump* GetView() const { return view_.get(); }

 private:
  Model2Driver();
  // All of `bytes` or none of them: a ring of 32 holds 31.
  bool Push(const uint8_t* bytes, int count);
  uint8_t TakeCommand();
  void WriteBoard(uint32_t address, uint8_t value);

  static inline Model2Driver* instance_ = nullptr;

  std::unique_ptr<ssSEGAPCM2> pcm_[2];
  std::unique_ptr<ssYM2612> opn_;
  std::unique_ptr<ssMemoryDump> view_;
  std::unique_ptr<ssTimer> command_timer_;
  std::vector<uint8_t> program_;
  std::vector<uint8_t> ram_;
  std::vector<uint8_t> samples_[2];
  int pre_cmd_ = -1;
  int stop_code_ = 0;
  uint8_t fifo_[kFifoSize] = {};
  int read_index_ = 0;
  int write_index_ = 0;
};
