// SNK's T.A.N.K board: a Z80 at 4 MHz and one YM3526. Every expiry of the
// chip's two timers pulses the Z80's interrupt, whatever the chip's own
// enables say; a command is the latch at 0xA000 with a pulse, and reading
// 0xC000 clears the latch.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssYM3526;

class Tnk3Driver : public Z80VectorBoard<Tnk3Driver> {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kChipClock = 4000000;
  static constexpr int kBootCycles = 2000000;
  static constexpr int kPlayGapCycles = 1000000;
  static constexpr uint8_t kWaitCode = 0xFE;
  static constexpr uint8_t kStopCode = 0xFF;

  SS_BOARD_FACTORY_DECL;
  static Tnk3Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  uint32_t GetLatch() const { return latch_; }
  ssYM3526* GetOpl() const { return opl_; }
  uint8_t* GetMemory() { return memory_; }

 private:
  explicit Tnk3Driver(int variant);
  // The latch with vector 0 and a pulse of the interrupt.
  void SendCommand(uint8_t code);
  void Pulse();

  int variant_;
  uint32_t latch_ = 0;
  ssYM3526* opl_ = nullptr;
  uint8_t memory_[0x10000] = {};
};
