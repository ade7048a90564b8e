// Field Combat: a Z80 at 3.328 MHz polling the code at 0x6000 and three
// YM2149s at 1.664 MHz at 0x8000, 0xA000 and 0xC000; nothing interrupts it.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class FieldCombatDriver : public Z80VectorBoard<FieldCombatDriver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr int kPsgs = 3;
  static constexpr double kCpuClock = 3328000.0;
  static constexpr uint32_t kPsgClock = 1664000;
  static constexpr int kBootCycles = 30000;
  static constexpr uint16_t kLatch = 0x6000;
  static constexpr int kIdleTimerId = 1;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int) override {}
  bool Play(int code) override;
  // Clears the code and restarts the program from its reset vector.
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg(int index) const { return index >= 0 && index < kPsgs ? psg_[index] : nullptr; }

 private:
  FieldCombatDriver();
  // The PSG whose page (0x8000, 0xA000, 0xC000) holds the address.
  ssAY8910* PsgAt(uint16_t address) const;

  ssAY8910* psg_[kPsgs] = {};
  ssTimer* idle_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
