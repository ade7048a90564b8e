// F-1 Grand Prix: the Video System YM2610 board with a 192 KB sound ROM,
// two bank ports and a 512-byte memory view.
#pragma once
#include "drivers/videosystem/videosystem_board.h"

class ssDriverRegistry;
class ssIfDriverConfig;

class F1GPDriver : public VsBoardOf<F1GPDriver> {
 public:
  SS_BOARD_FACTORY_DECL;

 private:
  F1GPDriver();
};
