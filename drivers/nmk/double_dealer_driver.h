// NMK's Double Dealer: no sound processor; the game's 68000 program drives a
// YM2203 itself. The driver runs that program with two blocks of its own
// written over it: a main loop that calls the game's sound initialisation
// and idles (each idle turn ends the execute call), and a 58 Hz interrupt
// routine that calls the game's sound update. Codes go straight into the
// program's work RAM.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/base/board_sound_driver.h"

class ssDriverRegistry;
class ssYM2203;
class ssTimer;

class DoubleDealerDriver : public ssBoardDriver {
 public:
  static constexpr double kCpuClock = 8000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr size_t kMainSize = 0x100000;
  static constexpr size_t kWorkSize = 0x100000;
  static constexpr int kBootCycles = 10000000;
  static constexpr int kIrqTimerId = 4;
  static constexpr double kIrqPeriod = 1.0 / 58.0;
  static constexpr uint32_t kCodeAddress = 0x0FC881;

  SS_BOARD_FACTORY_DECL;
  static DoubleDealerDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus over 0x084000-0x085FFF (also reached by the tests).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  const uint8_t* GetMain() const { return main_; }
  // The work-RAM byte at 68000 address 0x0F0000 + n.
  uint8_t GetWork(uint32_t address) const { return work_[(address - 0x0F0000) & 0xFFFF]; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  DoubleDealerDriver();

  static inline DoubleDealerDriver* instance_ = nullptr;

  ssYM2203* opn_ = nullptr;
  ssTimer* irq_timer_ = nullptr;
  uint8_t main_[kMainSize] = {};
  uint8_t work_[kWorkSize] = {};
};
