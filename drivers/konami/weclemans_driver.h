// Konami WEC Le Mans 24: a Z80 at 3.579545 MHz with a YM2151 and one 007232,
// the code in a latch cell at 0xA000 that reads the same every time, and a
// multiplier of two RAM bytes read at 0x9000. The YM2151's writes may go to
// an S98 log.
#pragma once
#include <cstdint>
#include <memory>

#include "drivers/konami/konami_board_base.h"

class ssDriverRegistry;
class ssYM2151;
class ss007232;

class WecLeMansDriver : public ssKonamiBoard<WecLeMansDriver> {
 public:
  static constexpr double kCpuClock = 3579545.0;
  static constexpr uint32_t kOpmClock = 3579545;
  static constexpr uint32_t k007232Clock = 15600;
  static constexpr size_t kPcmSize = 0x40000;
  static constexpr uint16_t kLatch = 0xA000;
  static constexpr int kS98TickId = 3;

  SS_BOARD_FACTORY_DECL;
  static WecLeMansDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

  ssYM2151* GetOpm() const { return opm_; }
  ss007232* Get007232() const { return k7232_; }

 private:
  friend class ssKonamiBoard<WecLeMansDriver>;
  WecLeMansDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline WecLeMansDriver* instance_ = nullptr;

  ssYM2151* opm_ = nullptr;
  ss007232* k7232_ = nullptr;
  std::unique_ptr<uint8_t[]> pcm_;
};
