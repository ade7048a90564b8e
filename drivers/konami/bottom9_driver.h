// Konami Bottom of the Ninth and S.P.Y.: a Z80 at 3.579545 MHz with two
// 007232, each with a 256 KB sample region of its own. Bottom of the Ninth
// takes its NMI from a 480 Hz timer that the program enables through
// 0xF000; S.P.Y. has a YM3812 whose timers pulse the NMI. Play puts the
// code at 0xD000 and raises the interrupt.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"

class ssDriverRegistry;
class ss007232;
class ssYM3812;
class ssTimer;

class Bottom9Driver : public ssKonamiBoard<Bottom9Driver, 0xFF> {
 public:
  enum Variant : int { kBottom9 = 0, kSpy = 1 };
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOplClock = 3579545;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr int kBootCycles = 4000000;
  static constexpr size_t kPcmSize = 0x40000;
  static constexpr uint16_t kLatch = 0xD000;
  static constexpr uint16_t kNmiEnable = 0xF000;
  static constexpr int kNmiTimerId = 0;
  static constexpr double kNmiPeriod = 1.0 / 480.0;

  SS_BOARD_FACTORY_DECL;
  static Bottom9Driver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  int GetVariant() const { return variant_; }
  ss007232* Get007232(int n) const { return k7232_[n & 1]; }
  ssYM3812* GetOpl() const { return opl_; }

 private:
  friend class ssKonamiBoard<Bottom9Driver, 0xFF>;
  explicit Bottom9Driver(int variant);
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline Bottom9Driver* instance_ = nullptr;

  int variant_;
  ss007232* k7232_[2] = {};
  ssYM3812* opl_ = nullptr;
  ssTimer* nmi_timer_ = nullptr;
  std::unique_ptr<uint8_t[]> pcm1_, pcm2_;
};
