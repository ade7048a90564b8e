// The Legend of Kage (two YM2203s) and Volfied (one): a Z80 at 4 MHz with
// its program and RAM in one 64 KB image, the first YM2203's timers on line
// 0, and the code left in the image with an NMI; Volfied also counts every
// code at 0x8781.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2203;

class LegendKageDriver : public Z80VectorBoard<LegendKageDriver> {
 public:
  enum Variant : int { kKage = 1, kVolfied = 2 };
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 4000000.0;
  static constexpr uint32_t kOpnClock = 4000000;
  static constexpr int kBootCycles = 250000;
  static constexpr uint8_t kFirstCode = 0xEF;
  static constexpr uint16_t kKageLatch = 0xB000;
  static constexpr uint16_t kVolfiedCounter = 0x8781;
  static constexpr uint16_t kVolfiedLatch = 0x8782;

  SS_BOARD_FACTORY_DECL;
  static LegendKageDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  // The YM2203s' handlers: number 1 at 0x9000, number 2 at 0xA000.
  static uint32_t OpnRead(uint32_t address);
  static void OpnWrite(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_; }
  ssYM2203* GetOpn(int n) const { return n == 0 ? opn_ : opn2_; }

 private:
  explicit LegendKageDriver(int variant);

  int variant_;
  ssYM2203* opn_ = nullptr;
  ssYM2203* opn2_ = nullptr;
  uint8_t image_[kImageSize] = {};
};
