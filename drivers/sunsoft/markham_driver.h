// Markham: a sound Z80 at 4 MHz with two SN76489s (0xC000 and 0xC001) and a
// 60 Hz held interrupt. The main processor requests a sound by raising one
// of 32 flag bytes at 0x81E0 that the program polls.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssSN76496;
class ssTimer;

class MarkhamDriver : public ssBoardDriver {
 public:
  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 4000000;
  static constexpr int kBootCycles = 4000000;
  static constexpr int kTickTimerId = 1;
  static constexpr double kTickPeriod = 1.0 / 60;
  static constexpr uint16_t kRequestFlags = 0x81E0;
  static constexpr int kStopCode = 31;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static void HandlerWrite(uint32_t address, uint32_t value);

  const uint8_t* GetRam() const { return ram_; }
  ssSN76496* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  MarkhamDriver();
  static int AcknowledgeIrq(int line);

  static inline MarkhamDriver* instance_ = nullptr;

  ssSN76496* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t program_[kMemorySize] = {};
  uint8_t ram_[kMemorySize] = {};
};
