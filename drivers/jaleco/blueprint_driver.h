// Blue Print, Saturn and Grasspin: a Z80 at 1.25 MHz woken by the NMI for
// each code, which it reads from the first AY-3-8910's port B; two
// AY-3-8910s at 0x6000 and 0x8000, and a 240 Hz interrupt on line 0.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssAY8910;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;

class BluePrintDriver : public Z80VectorBoard<BluePrintDriver> {
 public:
  enum Variant : int { kBluePrint = 0, kGrasspin = 1 };
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 1250000.0;
  static constexpr uint32_t kPsgClock = 1250000;
  static constexpr int kBootCycles = 300000;
  static constexpr int kSettleCycles = 30000;
  static constexpr uint8_t kBootCode = 0x15;
  static constexpr int kTickId = 0;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  // Blue Print: 0x80, then 0xC0 30,000 cycles later; Grasspin: 0x0C.
  bool Stop() override;

  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);
  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);

  int GetVariant() const { return variant_; }
  uint8_t GetLatch() const { return latch_; }
  ssAY8910* GetPsg(int index) const { return psg_[index & 1]; }

 private:
  explicit BluePrintDriver(int variant) : Z80VectorBoard(kCpuClock), variant_(variant) {}
  static uint8_t LatchPort();
  void Send(uint8_t code);

  int variant_;
  uint8_t latch_ = 0;
  ssAY8910* psg_[2] = {};
  ssTimer* tick_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
