/*
 * Holds the parts of RaizingBoard that need no board type: YM2151 timer dispatch and the 16 KB
 * window mapping.
 */
#include "drivers/raizing/raizing_board.h"

#include "cpu/env/cpumem.h"
#include "drivers/base/board_driver.h"
#include "sound/fm/ym2151.h"

void RaizingOpmTimer(ssYM2151* opm, int id) {
  if (id == kBoardFmTimerA) opm->OnTimerA();
  if (id == kBoardFmTimerB) opm->OnTimerB();
}

void RaizingMapWindow(const uint8_t* page) {
  cpumem_map_rom(0x8000, 0xBFFF, page);
}
