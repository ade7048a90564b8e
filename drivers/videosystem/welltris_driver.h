// Welltris: the Video System YM2610 board with a Z80 at 4 MHz, the chip at
// ports 0x08-0x0B, the latch at 0x10, and 100,000 cycles after the upload.
#pragma once
#include "drivers/videosystem/videosystem_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;

class WelltrisDriver : public VsBoardOf<WelltrisDriver> {
 public:
  SS_BOARD_FACTORY_DECL;

 private:
  WelltrisDriver();
};
