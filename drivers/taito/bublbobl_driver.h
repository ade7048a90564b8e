// Bubble Bobble (a YM2203 and a YM3526) and Tokio (the YM2203 alone): a Z80
// at 3 MHz with its program and RAM in one 64 KB image, the YM2203's timers
// on line 0, and the code in a latch byte announced by an NMI. With the
// setting `s98enable` the chips' writes go to an S98 log from the first
// Play until Stop.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class S98Writer;
class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2203;
class ssYM3526;

class BubbleBobbleDriver : public Z80VectorBoard<BubbleBobbleDriver> {
 public:
  enum Variant : int { kBubbleBobble = 1, kTokio = 2 };
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kChipClock = 3000000;
  static constexpr int kBootCycles = 200000;
  static constexpr int kOplTimerA = 4;
  static constexpr int kOplTimerB = 5;
  static constexpr int kS98TickId = 6;
  static constexpr uint8_t kFirstCode = 0xEF;

  SS_BOARD_FACTORY_DECL;
  static BubbleBobbleDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  static uint32_t OpnRead(uint32_t address);
  static void OpnWrite(uint32_t address, uint32_t value);
  static uint32_t OplRead(uint32_t address);
  static void OplWrite(uint32_t address, uint32_t value);
  static uint32_t LatchRead(uint32_t address);
  static void LatchWrite(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  uint16_t GetLatchAddress() const { return variant_ == kBubbleBobble ? 0xB000 : 0x9000; }
  const uint8_t* GetImage() const { return image_; }
  ssYM2203* GetOpn() const { return opn_; }
  ssYM3526* GetOpl() const { return opl_; }
  S98Writer* GetS98() const { return s98_; }

 private:
  explicit BubbleBobbleDriver(int variant);

  int variant_;
  ssYM2203* opn_ = nullptr;
  ssYM3526* opl_ = nullptr;
  S98Writer* s98_ = nullptr;
  uint8_t image_[kImageSize] = {};
};
