// Emerald Hall: no sound processor. The game's main Z80 program runs at
// 4 MHz with its YM2149 at 2 MHz, unpatched; a sound request is written
// into the game's work RAM (0xEA80-0xEA98), where its own 120 Hz interrupt
// code takes it.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"
#include "drivers/taito/taito_sound_request.h"

class ssAY8910;

class EmeraldHallDriver : public TaitoRequestBoard<EmeraldHallDriver, 1> {
 public:
  static constexpr uint16_t kRamStart = 0xE000;
  static constexpr uint32_t kPsgClock = 2000000;
  // The request as the game's main loop leaves it for its interrupt code.
  static constexpr uint16_t kRequest = 0xEA80;
  static constexpr uint16_t kRequestFlag = 0xEA98;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  ssAY8910* GetPsg() const { return psg_[0].get(); }

 private:
  EmeraldHallDriver() = default;
};
