// Pipe Dream: the Video System YM2610 board with a Z80 at 3.579545 MHz that
// fetches only from its 30 KB of fixed ROM, a level option for the whole
// chip, and no deferred start.
#pragma once
#include "drivers/videosystem/videosystem_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;

class PipedrmDriver : public VsBoardOf<PipedrmDriver> {
 public:
  SS_BOARD_FACTORY_DECL;

 private:
  PipedrmDriver();
};
