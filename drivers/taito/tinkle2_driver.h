// Tinkle Tinkle: no sound processor. The game's main Z80 program runs at
// 4 MHz with two YM2149s at 1 MHz, three bytes patched; a sound request is
// written into the game's work RAM (0x8F00-0x8F1B), where its own 120 Hz
// interrupt code takes it.
#pragma once
#include <cstdint>

#include "drivers/base/board_sound_driver.h"
#include "drivers/taito/taito_sound_request.h"

class ssAY8910;

class Tinkle2Driver : public TaitoRequestBoard<Tinkle2Driver, 2> {
 public:
  static constexpr uint16_t kRamStart = 0x8000;
  static constexpr uint32_t kPsgClock = 1000000;
  static constexpr uint16_t kRequest = 0x8F00;
  static constexpr uint16_t kRequestFlag = 0x8F1B;

  SS_BOARD_FACTORY_DECL;

  bool Open(ssIfDriverConfig* config) override;

  static uint32_t ReadHandler(uint32_t address);
  static void WriteHandler(uint32_t address, uint32_t value);

  const uint8_t* GetProgram() const { return program_; }
  ssAY8910* GetPsg(int n) const { return psg_[n & 1].get(); }

 private:
  Tinkle2Driver() = default;
  // The YM2149 of a handler address (0xA000/0xA001, 0xB000/0xB001), or null.
  ssAY8910* PsgAt(uint32_t address) const;
};
