// Jumping, a bootleg of Rainbow Islands: a Z80 at 4 MHz with two YM2203
// whose timers it polls. The code arrives in a latch with an interrupt
// pulse; Open starts the program with a fixed code after a second's run.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2203;

class RIBootlegDriver : public Z80VectorBoard<RIBootlegDriver> {
 public:
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 3000000;
  static constexpr size_t kCodeSize = 0x10000;
  static constexpr size_t kRamSize = 0x1000;
  static constexpr int kBootCycles = 4000000;
  static constexpr int kStartCode = 0xEF;

  SS_BOARD_FACTORY_DECL;
  static RIBootlegDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  uint8_t GetLatch() const { return latch_; }
  const uint8_t* GetRam() const { return ram_; }
  ssYM2203* GetOpn(int n) const { return opn_[n & 1]; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  uint64_t ElapsedCycles() const { return cpu_.ElapsedCycles(); }

 private:
  RIBootlegDriver();

  ssYM2203* opn_[2] = {};
  uint8_t latch_ = 0;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
};
