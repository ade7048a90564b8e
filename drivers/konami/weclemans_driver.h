// Konami WEC Le Mans 24: a Z80 at 3.579545 MHz with a YM2151 and one 007232,
// the code in a latch cell at 0xA000 that reads the same every time, and a
// multiplier of two RAM bytes read at 0x9000. The YM2151's writes may go to
// an S98 log.
#pragma once
#include <cstdint>

#include "drivers/konami/konami_opm_7232_board.h"

class ssDriverRegistry;

class WecLeMansDriver : public ssKonamiOpm7232Board<WecLeMansDriver> {
 public:
  static constexpr uint16_t kLatch = 0xA000;
  static constexpr int kS98TickId = 3;

  SS_BOARD_FACTORY_DECL;
  static WecLeMansDriver* Instance() { return instance_; }
  bool Open(ssIfDriverConfig* config) override;
  bool Play(int code) override;
  bool Stop() override;

 private:
  friend class ssKonamiBoard<WecLeMansDriver>;
  WecLeMansDriver();
  uint8_t Read(uint16_t a);
  void Write(uint16_t a, uint8_t d);

  static inline WecLeMansDriver* instance_ = nullptr;
};
