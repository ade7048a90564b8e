// What the PC machines' sound set-ups do alike for a board's chips. Include
// only from the machines' sound sources.
#pragma once

#include <cstdint>

#include "core/sound_task.h"

namespace pchost {

// A chip of one level: Init(init...), the level of its output 0 and its
// place in the mixer; nothing for a chip the board does not have.
template <class Chip, class... Args>
void StartChip(ssSoundTask& task, Chip* chip, int32_t mix, Args... init) {
  if (!chip) return;
  chip->Init(init...);
  chip->SetVolume(0, 0, mix);
  task.AddChip(chip);
}

// An OPN family chip's levels: both outputs at `mix`, the FM and SSG parts.
template <class Chip>
void SetOpnLevels(Chip* chip, int32_t mix, int32_t fm_mix, int32_t ssg_mix) {
  chip->SetVolume(0, 0, mix);
  chip->SetVolume(1, 0, mix);
  chip->SetPartVolume(0, fm_mix);
  chip->SetPartVolume(1, ssg_mix);
}

}  // namespace pchost
