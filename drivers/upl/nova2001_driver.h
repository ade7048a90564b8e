// Nova 2001: no sound processor. The game's own main Z80 program runs at
// 3 MHz with two AY-3-8910s at 0xC000-0xC003, under a small boot program
// written over its start: it calls the game's sound set-up (0x1A7C), calls
// its sound update (0x30D0) on every 60 Hz interrupt, and idles reading port
// 0xF4, which ends the execute call. The code is the program's RAM byte
// 0xE400.
#pragma once
#include <cstdint>

#include "drivers/upl/upl_host_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;

class Nova2001Driver : public UplHostBoardOf<Nova2001Driver> {
 public:
  static constexpr uint32_t kPsgClock = 2000000;
  static constexpr uint8_t kIdlePort = 0xF4;
  static constexpr uint16_t kCodeAddress = 0xE400;

  SS_BOARD_FACTORY_DECL;

  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

 private:
  Nova2001Driver();
};
