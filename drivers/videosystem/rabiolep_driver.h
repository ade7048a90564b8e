// Rabio Lepus / Super Volleyball: a Z80 at 4 MHz with a YM2151 and a
// uPD7759 on memory-mapped registers. One interrupt line serves both a
// pending command and the YM2151: it stays up while either is set; reading
// the latch at 0xF200 takes the command.
#pragma once
#include <cstdint>

#include "cpu/env/cpu_info.h"
#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2151;
class ssuPD7759;

class RabioLepDriver : public ssBoardDriver {
 public:
  static constexpr uint32_t kSize = 0x10000;
  static constexpr uint32_t kSampleSize = 0x30000;
  static constexpr uint32_t kSampleBank = 0x20000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpmClock = 4000000;
  static constexpr uint32_t kPcmClock = 640000;
  static constexpr int kBootCycles = 1000;
  static constexpr uint16_t kLatch = 0xF200;
  static constexpr int kStopCode = 2;

  SS_BOARD_FACTORY_DECL;
  static RabioLepDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(kStopCode); }

  // The Z80's register window (also reached by the tests).
  static uint32_t MemoryRead(uint32_t address);
  static void MemoryWrite(uint32_t address, uint32_t value);

  // State, for tests.
  bool IsPending() const { return pending_; }
  bool IsFmInterrupt() const { return fm_irq_; }
  int GetBankBit() const { return bank_; }
  int GetBankSelects() const { return bank_selects_; }
  int GetVector() const { return vector_; }
  const uint8_t* GetHigh() const { return high_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssuPD7759* GetPcm() const { return pcm_; }

 private:
  RabioLepDriver();
  uint8_t TakeLatch();
  void Control(uint8_t value);
  // Line 0 up (vector 0) while a command or the YM2151 asks, down otherwise.
  void Raise();
  static int Acknowledge(int line);

  static inline RabioLepDriver* instance_ = nullptr;
  ssYM2151* opm_;
  ssuPD7759* pcm_;
  bool pending_ = false;
  bool fm_irq_ = false;
  int bank_ = 0;
  int bank_selects_ = 0;
  int vector_ = 0xFF;
  uint8_t code_[kSize] = {};
  uint8_t high_[kSize] = {};
  uint8_t samples_[kSampleSize] = {};
};
