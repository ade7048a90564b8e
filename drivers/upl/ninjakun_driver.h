// Ninja-Kun and Raiders 5: a sound Z80 at 3 MHz with two AY-3-8910s at
// 0x8000-0x8003. The code is placed in the RAM the sound program polls; a
// 240 Hz timer drives the held IRQ. A few bytes of the program are patched so
// that it runs without the rest of the board.
#pragma once
#include <cstdint>

#include "drivers/upl/upl_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class NinjaKunDriver : public UplBoardOf<NinjaKunDriver> {
 public:
  enum Variant : int { kNinjaKun = 1, kRaiders5 = 2 };

  static constexpr int kMemorySize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr int kBootCycles = 3000000;
  static constexpr int kIrqTimerId = 1;
  static constexpr double kIrqPeriod = 1.0 / 240;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_; }
  // 0: the chip at 0x8000-0x8001, 1: the one at 0x8002-0x8003.
  ssAY8910* GetPsg(int i) const { return psg_[i & 1]; }

 private:
  explicit NinjaKunDriver(int variant) : UplBoardOf(kCpuClock), variant_(variant) {}
  void PatchProgram();

  int variant_;
  ssAY8910* psg_[2] = {};
  ssTimer* irq_timer_ = nullptr;
  uint8_t image_[kMemorySize] = {};
};
