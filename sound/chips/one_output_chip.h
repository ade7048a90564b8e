// ssOneOutputChip: the base of a chip that renders one output of a fixed
// layout. It answers the mixer's output questions, so the chip class
// declares only what it renders and shows.
#pragma once

#include "core/sound_chip.h"

template <ssOutputFormat Format>
class ssOneOutputChip : public ssSoundChip {
 public:

  int GetOutputCount() override { return 1; }
  ssOutputFormat GetOutputFormat(int) override { return Format; }
};
