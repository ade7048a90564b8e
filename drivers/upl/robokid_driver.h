// Atomic Robokid and Omega Fighter: a sound Z80 at 4 MHz with two YM2203s on
// I/O ports. The code waits in the RAM byte 0xE000 that the program polls;
// only the first chip's timers interrupt the Z80.
#pragma once
#include <cstdint>

#include "drivers/upl/upl_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2203;

class RobokidDriver : public UplBoardOf<RobokidDriver> {
 public:
  static constexpr int kCodeSize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr int kBootCycles = 4000000;
  static constexpr uint16_t kLatchAddress = 0xE000;
  // The second chip's timers: heard by the driver, wired to nothing.
  static constexpr int kSecondTimerA = 4;
  static constexpr int kSecondTimerB = 5;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const uint8_t* GetCode() const { return code_; }
  // The Z80's RAM by address (0xC000-0xFFFF).
  const uint8_t* GetRam() const { return ram_; }
  ssYM2203* GetOpn(int i) const { return opn_[i & 1]; }

 private:
  RobokidDriver() : UplBoardOf(kCpuClock) {}
  ssYM2203* ChipAt(uint8_t port) const;

  ssYM2203* opn_[2] = {};
  uint8_t ports_[256] = {};
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kCodeSize] = {};
};
