// Super Elephant: a sound Z80 at 4 MHz with one YM2149 at 0x8000-0x8001,
// 16 KB of code and 1 KB of RAM. The code is placed in the RAM the program
// polls; a 240 Hz pulse drives the IRQ. The program's start and two of its
// waits are patched.
#pragma once
#include <cstdint>

#include "drivers/upl/upl_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class SuperElephantDriver : public UplBoardOf<SuperElephantDriver> {
 public:
  static constexpr int kCodeSize = 0x4000;
  static constexpr int kRamSize = 0x400;
  static constexpr uint16_t kRamBase = 0x4000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr int kBootCycles = 60000;
  static constexpr int kIrqTimerId = 1;
  static constexpr double kIrqPeriod = 1.0 / 240;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  const uint8_t* GetCode() const { return code_; }
  // A RAM byte by its Z80 address.
  uint8_t GetRam(uint16_t address) const { return ram_[(address - kRamBase) & (kRamSize - 1)]; }
  int GetMix() const { return mix_; }
  ssAY8910* GetPsg() const { return psg_; }

 private:
  SuperElephantDriver();

  ssAY8910* psg_ = nullptr;
  ssTimer* irq_timer_ = nullptr;
  int mix_ = 128;
  uint8_t code_[kCodeSize] = {};
  uint8_t ram_[kRamSize] = {};
};
