// Tao Taido: the Video System YM2610 board with a Z80 at 5 MHz, the chip at
// ports 0x00-0x03 and the latch at 0x0C.
#pragma once
#include "drivers/videosystem/videosystem_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;

class TaotaidoDriver : public VsBoardOf<TaotaidoDriver> {
 public:
  SS_BOARD_FACTORY_DECL;

 private:
  TaotaidoDriver();
};
