// Argus, Valtric and Butasan sound boards: a Z80 polling a code latch in its
// work RAM and one YM2203 (Argus) or two (Valtric, Butasan) on ports 0x00/0x01
// and 0x80/0x81. The first chip's timers drive line 0.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;
class ssTimer;
class ssYM2203;

class Jaleco2203Driver : public Z80VectorBoard<Jaleco2203Driver> {
 public:
  enum Variant : int { kArgus = 0, kValtric = 1, kButasan = 2 };
  static constexpr int kImageSize = 0x10000;
  static constexpr int kDefaultClock = 6000000;
  static constexpr int kArgusClock = 5900000;  // Argus and Valtric
  // Update runs this many cycles a second whatever the board's clock.
  static constexpr double kUpdateClock = 5000000.0;
  static constexpr int kBootCycles = 6000000;
  static constexpr int kIdleTimerId = 6;
  static constexpr int kSecondTimerA = 4;
  static constexpr int kSecondTimerB = 5;

  SS_BOARD_FACTORY_DECL;
  static Jaleco2203Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override { return Play(0); }

  static uint8_t PortRead(uint16_t port);
  static void PortWrite(uint16_t port, uint8_t value);
  static uint32_t LatchRead(uint32_t address);

  int GetVariant() const { return variant_; }
  int GetClock() const { return clock_; }
  uint16_t GetLatchAddress() const { return variant_ == kButasan ? 0xE000 : 0xC000; }
  const uint8_t* GetWork() const { return work_; }
  ssYM2203* GetOpn(int index) const { return opn_[index & 1]; }

 private:
  explicit Jaleco2203Driver(int variant);

  int variant_;
  int clock_ = kDefaultClock;
  ssYM2203* opn_[2] = {};
  ssTimer* idle_ = nullptr;
  uint8_t code_[kImageSize] = {};
  uint8_t work_[kImageSize] = {};
  uint8_t ports_[256] = {};
};
