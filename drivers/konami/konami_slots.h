// Boards with two processors in the two CPU slots: a line set on one of them
// from outside either's Execute leaves the active slot as it was.
#pragma once

#include "cpu/env/cpumem.h"
#include "drivers/base/board_driver.h"

inline void ssKonamiSetLineKeepSlot(ssBoardCpu& cpu, int line, int state) {
  const int slot = cpumem_current_cpu();
  cpu.SetLine(line, state);
  cpumem_select_cpu(slot);
}
