// Penguin-Kun Wars: no sound processor. The game's own main Z80 program runs
// at 3 MHz with two AY-3-8910s at 0xA000-0xA003, under a boot program of our
// own at 0x9000: it sets up the game's sound routines, calls their update on
// every 60 Hz interrupt, and waits on port 0xF2 (a read ends the execute
// call). A song request (0xF2 = 1, the song on 0xF3) starts the song's
// voices from a table; 0xF2 = 2 silences all six.
#pragma once
#include <cstdint>

#include "drivers/upl/upl_host_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;

class PenguinKunDriver : public UplHostBoardOf<PenguinKunDriver> {
 public:
  static constexpr uint32_t kPsgClock = 1500000;
  // The boot program's request ports: the request, then the song.
  static constexpr uint8_t kRequestPort = 0xF2;
  static constexpr uint8_t kSongPort = 0xF3;
  static constexpr uint8_t kIdlePort = kRequestPort;  // a read ends the execute call
  static constexpr uint8_t kPlayRequest = 1;
  static constexpr uint8_t kStopRequest = 2;
  static constexpr uint16_t kBootAt = 0x9000;
  static constexpr uint16_t kSongTableAt = 0x9054;

  SS_BOARD_FACTORY_DECL;

  void OnTimer(int id) override;
  bool Play(int code) override;
  bool Stop() override;

 private:
  PenguinKunDriver();
};
