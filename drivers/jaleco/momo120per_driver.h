// Momoko 120%: a Z80 and two YM2203s at 1.25 MHz in its memory map (0xA000
// and 0xC000); the second chip's SSG port A reads the code latch. The first
// chip's timers drive line 0.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssYM2203;

class Momo120PerDriver : public Z80VectorBoard<Momo120PerDriver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 2500000.0;
  static constexpr uint32_t kOpnClock = 1250000;
  static constexpr int kIdleTimerId = 4;
  static constexpr int kStopCode = 0x80;
  static constexpr int kStopCycles = 1000;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  // Plays the stop code, lets the program take it, then mutes both chips:
  // total level 0x7F and release rate 15 on every operator.
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  uint32_t GetLatch() const { return latch_; }
  ssYM2203* GetOpn(int index) const { return opn_[index & 1]; }

 private:
  Momo120PerDriver();
  static uint8_t LatchPort();
  // One register write to both chips: address to #1, address to #2, data to
  // #1, data to #2.
  void WriteBoth(int reg, int value);
  // The chip at a handler address, or null.
  ssYM2203* ChipAt(uint16_t address) const;

  ssYM2203* opn_[2] = {};
  ssTimer* idle_ = nullptr;
  uint32_t latch_ = 0;
  uint8_t image_[kImageSize] = {};
};
