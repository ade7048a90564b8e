// Which chip sounds each tone of a row: the row's title opened from its
// archive in a scratch ROM folder as the renderer opens one (the sound task's
// own OpenDriver, the code sent under the mixing lock), rendered without the
// sound device, and each chip's own output, as the mixer holds it before the
// sum, searched for the tone. A chip carries a tone when its output alone
// has it at the row's pitch (within the table's 0.1 %) above a floor: the
// coverage test counts a board's chip as heard only then.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/sound_chip.h"
#include "tests/drivers/families/family_tone_rows.h"

namespace tonetable {

struct Hearing {
  std::string error;                          // why the title did not play, if it did not
  std::vector<std::set<std::string>> chips;   // per tone of the row (Tones), the chips that carry it
};

// A chip as the table names it: its own name, or, for a chip that gives
// none (a board's DAC, say), its class in brackets.
std::string ChipLabel(ssSoundChip& chip);

// The row's tones in order: its tone, then the ones it adds.
std::vector<boardtest::ToneCheck> Tones(const Row& row);

// Opens the row's title in `folder` (the data folder of the current
// settings) and listens to each chip.
Hearing HearRow(const Row& row, const std::string& folder);

}  // namespace tonetable
