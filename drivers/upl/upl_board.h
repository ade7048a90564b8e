// What the UPL board drivers share: one Z80 under the standard board frame
// (ssBoardDriver), the board's one live instance that its handlers reach
// (the factory forgets it with the driver),
// and the acknowledge most of the boards give: a held line is cleared and
// the vector 0xFF returned.
#pragma once

#include "drivers/base/board_sound_driver.h"

template <typename Driver>
class UplBoardOf : public ssBoardDriver {
 protected:
  using ssBoardDriver::ssBoardDriver;

  static int AcknowledgeIrq(int line) { return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF; }

  static inline Driver* instance_ = nullptr;
};
