// Kiki KaiKai, Kuri Kinton and Kick & Run: a Z80 at 6 MHz with its program
// and RAM in one 64 KB image, one YM2203 at 3 MHz and a 60 Hz pulse on line
// 0; the sound program polls a byte of the image for the code.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssYM2203;

class KikikaiDriver : public Z80VectorBoard<KikikaiDriver> {
 public:
  enum Variant : int { kKikikai = 1, kKurikint, kKicknrun };
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 6000000.0;
  static constexpr uint32_t kOpnClock = 3000000;
  static constexpr int kBootCycles = 6000000;
  static constexpr int kTickId = 3;
  static constexpr uint8_t kFirstCode = 0xEF;

  SS_BOARD_FACTORY_DECL;
  static KikikaiDriver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  // Z80 handlers of the chip's page (0xC000-0xCFFF, or 0xE800-0xEFFF on
  // Kuri Kinton).
  static uint32_t HandlerRead(uint32_t address);
  static void HandlerWrite(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  uint16_t GetCommandAddress() const { return command_address_; }
  const uint8_t* GetImage() const { return image_; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  explicit KikikaiDriver(int variant);

  int variant_;
  ssYM2203* opn_ = nullptr;
  ssTimer* tick_ = nullptr;
  uint16_t command_address_ = 0;
  uint16_t chip_address_ = 0;  // the YM2203's two addresses from here
  uint8_t image_[kImageSize] = {};
};
