// SunA 16-bit sound boards: a Z80 with a YM2151 (Ultra Balloon, Back Street
// Soccer) or a YM3526 and an AY-3-8910 (Best of Best). The code is a latch
// byte in the Z80's memory that the program reads in its own time; nothing
// interrupts it for a code, and the latch keeps the last one.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/base/z80_board.h"

class ssDriverRegistry;
class ssYM2151;
class ssYM3526;
class ssAY8910;
class ssTimer;

class SunA16Driver : public Z80VectorBoard<SunA16Driver> {
 public:
  enum Variant : int { kSunA16 = 0, kBestOfBest = 1 };
  static constexpr double kSunA16Clock = 3579545.25;
  static constexpr double kBestOfBestClock = 6000000.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t kOplClock = 3000000;
  static constexpr uint32_t kPsgClock = 1500000;
  static constexpr size_t kImageSize = 0x10000;
  static constexpr uint16_t kSunA16Latch = 0xFC00;
  static constexpr uint16_t kBestOfBestLatch = 0xF800;
  static constexpr int kPaceTimerId = 1;
  static constexpr double kPacePeriod = 1.0 / 6000.0;

  SS_BOARD_FACTORY_DECL;
  static SunA16Driver* Instance() { return instance_; }

  bool Open(ssIfDriverConfig* config) override;
  void Update(double step_seconds, double sample_rate) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  // Board bus (also reached by the tests).
  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);
  using Z80VectorBoard::AcknowledgeIrq;

  int GetVariant() const { return variant_; }
  uint16_t GetLatchAddress() const { return latch_; }
  double GetCpuClock() const { return clock_; }
  ssYM2151* GetOpm() const { return opm_; }
  ssYM3526* GetOpl() const { return opl_; }
  ssAY8910* GetPsg() const { return psg_; }
  const uint8_t* GetCode() const { return code_.get(); }
  const uint8_t* GetIo() const { return io_.get(); }

 private:
  explicit SunA16Driver(int variant);

  int variant_;
  ssYM2151* opm_ = nullptr;
  ssYM3526* opl_ = nullptr;
  ssAY8910* psg_ = nullptr;
  ssTimer* pace_ = nullptr;
  uint16_t latch_ = kSunA16Latch;
  double clock_ = kSunA16Clock;
  std::unique_ptr<uint8_t[]> code_{new uint8_t[kImageSize]()};
  std::unique_ptr<uint8_t[]> io_{new uint8_t[kImageSize]()};
};
