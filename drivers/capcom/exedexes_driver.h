// Capcom Exed Exes and Vulgus sound boards: a Z80 at 3 MHz polling the sound
// code at 0x6000, interrupted by a fixed-rate timer. Exed Exes has one
// AY-3-8910 and two SN76489, Vulgus two AY-3-8910; Vulgus clears the latch
// after each interrupt so that a code is seen once.
#pragma once
#include <cstdint>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssAY8910;
class ssSN76496;
class ssTimer;
class ssMemoryDump;

class ExedexesDriver : public Z80VectorBoard<ExedexesDriver> {
 public:
  enum Variant : int { kExedexes = 0, kVulgus = 1 };
  static constexpr int kImageSize = 0x10000;
  static constexpr double kCpuClock = 3000000.0;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr uint32_t kSnClock = 3000000;
  static constexpr uint16_t kLatch = 0x6000;
  static constexpr uint16_t kViewStart = 0x2000;  // register view: 512 bytes
  static constexpr uint32_t kViewSize = 512;

  SS_BOARD_FACTORY_DECL;
  static ExedexesDriver* Instance() { return instance_; }

  ~ExedexesDriver() override;
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t LatchRead(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  int GetVariant() const { return variant_; }
  const uint8_t* GetImage() const { return image_; }
  ssAY8910* GetPsg8000() const { return psg_8000_; }
  ssAY8910* GetPsgC000() const { return psg_c000_; }
  ssSN76496* GetSn(int n) const { return sn_[n & 1]; }
  ssMemoryDump* GetView() const { return view_; }
  ssTimer* GetTimer() const { return timer_; }

 private:
  explicit ExedexesDriver(int variant);

  int variant_;
  ssAY8910* psg_8000_ = nullptr;
  ssAY8910* psg_c000_ = nullptr;  // Vulgus only
  ssSN76496* sn_[2] = {};         // Exed Exes only, written at 0x8002 and 0x8003
  ssTimer* timer_ = nullptr;
  ssMemoryDump* view_ = nullptr;
  uint8_t image_[kImageSize] = {};
};
