// Makai Densetsu: a Z80 with its program and RAM in one 64 KB image, polling
// the code at 0xE000, and one YM2203 at 1.5 MHz on ports 0 and 1 whose
// timers drive line 0.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssYM2203;

class MakaiDensetsuDriver : public Z80VectorBoard<MakaiDensetsuDriver> {
 public:
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kOpnClock = 1500000;
  static constexpr int kBootCycles = 30000;
  static constexpr uint16_t kLatch = 0xE000;
  // The chip's timers and the release of its line.
  static constexpr int kTimerA = 0;
  static constexpr int kTimerB = 1;
  static constexpr int kRelease = 2;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static uint32_t PageRead(uint32_t address);
  static void PageWrite(uint32_t address, uint32_t value);

  const uint8_t* GetImage() const { return image_; }
  ssYM2203* GetOpn() const { return opn_; }

 private:
  MakaiDensetsuDriver() : Z80VectorBoard(kCpuClock) {}

  ssYM2203* opn_ = nullptr;
  uint8_t image_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
