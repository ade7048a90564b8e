/*
 * Adapts two shared services, option reading and the sound task's mixer, to the short calls the
 * Technos drivers make.
 */
#include "drivers/technos/technos_board.h"

#include "core/sound_chip.h"
#include "core/sound_task.h"
#include "titles/driver_config.h"

int ssTechnosOption(ssIfDriverConfig* config, const char* name, int fallback) {
  return ssBoardOptionOr(config, name, fallback);
}

void ssTechnosAddChip(ssSoundChip* chip, int level) {
  chip->SetVolume(0, 0, level);
  ssSoundTask::GetInstance().AddChip(chip);
}
