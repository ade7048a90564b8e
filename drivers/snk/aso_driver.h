// SNK's ASO board: a Z80 at 4 MHz and one YM3526 behind a sound status
// byte. A command sets bit 0x08 and a timer expiry bit 0x01; either holds
// the Z80's interrupt line up until the program acknowledges it by reading
// 0xF004 (command) or 0xF006 (timer). The latch reads 5 until the first
// command; reading it at 0xD000 clears it.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssTimer;
class ssYM3526;

class ASO_Driver : public Z80VectorBoard<ASO_Driver> {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kChipClock = 4000000;
  static constexpr double kFramePeriod = 0.01667500416875104;  // 1/59.97 s
  static constexpr int kPlayGapCycles = 100;
  static constexpr uint8_t kWaitCode = 5;
  static constexpr uint8_t kStopCode = 6;

  SS_BOARD_FACTORY_DECL;
  static ASO_Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  uint32_t GetLatch() const { return latch_; }
  uint8_t GetStatus() const { return status_; }
  ssYM3526* GetOpl() const { return opl_; }
  uint8_t* GetMemory() { return memory_; }

 private:
  ASO_Driver();
  void SendCommand(uint8_t code);
  void UpdateLine();

  uint32_t latch_ = 0;
  uint8_t status_ = 0;
  ssYM3526* opl_;
  ssTimer* frame_;
  uint8_t memory_[0x10000] = {};
};
