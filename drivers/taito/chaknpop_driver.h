// Chack'n Pop: no sound processor. The game's main Z80 program runs at
// 3.072 MHz with two AY-3-8910s at 1.536 MHz, patched to idle in interrupt
// mode 0 writing 0x880F (which ends the slice). A code is delivered as a
// forced RST 20h with the code in A, run for 100,000 cycles with the memory
// state put back afterwards; the board tick forces RST 38h.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class ChacknPopDriver : public Z80VectorBoard<ChacknPopDriver> {
 public:
  static constexpr int kProgramSize = 0x10000;
  static constexpr int kDataSize = 0x4000;
  static constexpr double kCpuClock = 3072000.0;
  static constexpr uint32_t kPsgClock = 1536000;
  static constexpr int kTickId = 1;
  static constexpr double kTickPeriod = 0.016500000165;
  static constexpr int kBootCycles = 3072000;
  static constexpr int kCodeCycles = 100000;
  static constexpr uint8_t kCodeVector = 0xE7;   // RST 20h
  static constexpr uint8_t kTickVector = 0xFF;   // RST 38h

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  const uint8_t* GetProgram() const { return program_; }
  const uint8_t* GetData() const { return data_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1].get(); }

 private:
  ChacknPopDriver();
  void SetRegister(int reg, int64_t value);

  std::unique_ptr<ssAY8910> psg_[2];
  std::unique_ptr<ssTimer> tick_;
  std::unique_ptr<uint8_t[]> state_;
  uint8_t program_[kProgramSize] = {};
  uint8_t data_[kDataSize] = {};
};
