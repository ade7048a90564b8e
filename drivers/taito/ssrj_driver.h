// Super Speed Race Jr.: no sound processor. The game's main Z80 program runs
// at 4 MHz with its one AY-3-8910 at 1.6 MHz, patched into an idle loop that
// polls a request flag (0xFFF0, each read ends the slice) and a code
// (0xFFF1); a 60 Hz tick asserts line 0 for the patched interrupt entry.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/board_sound_driver.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class SuperSpeedRaceJuniorDriver : public ssBoardDriver {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 1600000;
  static constexpr int kTickId = 0;
  static constexpr double kTickPeriod = 1.0 / 60.0;
  static constexpr uint16_t kFlagAddress = 0xFFF0;
  static constexpr uint16_t kCodeAddress = 0xFFF1;
  static constexpr uint8_t kFlagPlay = 1;
  static constexpr uint8_t kFlagStop = 2;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  const uint8_t* GetProgram() const { return program_; }
  uint8_t GetFlag() const { return mailbox_[0]; }
  uint8_t GetCode() const { return mailbox_[1]; }
  ssAY8910* GetPsg() const { return psg_.get(); }

 private:
  SuperSpeedRaceJuniorDriver();
  static inline SuperSpeedRaceJuniorDriver* instance_ = nullptr;
  void Patch();

  // The request flag and the code, side by side as the program sees them.
  uint8_t mailbox_[2] = {};
  std::unique_ptr<ssAY8910> psg_;
  std::unique_ptr<ssTimer> tick_;
  uint8_t program_[kMemorySize] = {};
  uint8_t data_[kMemorySize] = {};
};
