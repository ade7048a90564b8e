// Konami Chequered Flag: a Z80 at 3.579545 MHz with a YM2151, whose timers
// pulse the NMI, and two 007232 with 512 KB sample regions. Play puts the
// code at 0xD000, sets the flag at 0xE000 and pulses the interrupt.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"

class ssDriverRegistry;
class ss007232;
class ssYM2151;

class ChequeredFlagDriver : public ssKonamiBoard<ChequeredFlagDriver> {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr int kBootCycles = 40000000;
  static constexpr size_t kPcmSize = 0x80000;
  static constexpr uint16_t kLatch = 0xD000;
  static constexpr uint16_t kFlag = 0xE000;

  SS_BOARD_FACTORY_DECL;
  static ChequeredFlagDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  const uint8_t* GetPcm(int n) const { return n ? pcm2_.get() : pcm_.get(); }
  ss007232* Get007232(int n) const { return k7232_[n & 1]; }
  ssYM2151* GetOpm() const { return opm_; }

 private:
  friend class ssKonamiBoard<ChequeredFlagDriver>;
  ChequeredFlagDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline ChequeredFlagDriver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  ss007232* k7232_[2] = {};
  std::unique_ptr<uint8_t[]> pcm_, pcm2_;
};
