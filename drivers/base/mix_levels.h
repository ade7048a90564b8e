// The bounds of the mixing levels a driver-type record lists (its options
// named "..._mix" or "..._mixN"), applied to the values title entries hold.
//
// A level is one of two kinds, told apart by its record:
// - a chip's mixing level, 256 = unity (the mixer's 16-bit level): 0..32767;
// - a part volume of an OPN-family chip in half-decibel steps ("fm_mix",
//   "ssg_mix", "rhy_mix", "rhythm_mix", "adpcm_mix", "adpcma_mix",
//   "adpcmb_mix" with a record default of 20 or less): -192 (silence)..20,
//   the steps the engines know.
// A value outside its level's range is clamped to the range, and the clamp
// is noted once per title opening, naming the option; the sound task writes
// the notes to the message log after the driver has opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ssIfDriverConfig;
class ssDriverRegistry;
struct ssDriverOptionSlot;

struct ssMixLevelRange {
    int32_t min = 0;
    int32_t max = 0;
};
inline constexpr ssMixLevelRange kChipMixRange{0, 32767};
inline constexpr ssMixLevelRange kHalfDecibelMixRange{-192, 20};

// True for the names of mixing levels: "..._mix" and "..._mix" with digits.
bool ssIsMixLevelName(const std::string& name);
// The range of a record's option when it is a mixing level (false
// otherwise).
bool ssMixLevelRangeOf(const ssDriverOptionSlot& slot, ssMixLevelRange* range);

// The option filter of the program (titles/option_filter.h): a mixing level
// the record of the entry's family and subtype lists comes back within its
// range; every other value unchanged. `registry` null: the program's.
int32_t ssBoundMixLevel(const ssIfDriverConfig& entry, const std::string& name, int32_t value,
                        const ssDriverRegistry* registry = nullptr);
// The filter as ssSetOptionFilter takes it.
int32_t ssMixLevelOptionFilter(const ssIfDriverConfig& entry, const std::string& name, int32_t value);

// Notes of clamped levels: a new title opening starts afresh (a level read
// twice is noted once); the texts are taken in the order they arose.
void ssBeginMixLevelNotes();
std::vector<std::string> ssTakeMixLevelNotes();
