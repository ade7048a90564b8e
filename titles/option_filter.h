// A check that every option value a title entry holds passes on its way to
// a driver: the program installs one at start-up (the mixing levels' bounds,
// drivers/base/mix_levels.h), and an entry's GetOption hands each stored
// value through it. A driver's own default, for an option the entry does not
// hold, is passed unchanged.
#pragma once

#include <cstdint>
#include <string>

class ssIfDriverConfig;

// Answers the value the driver gets for `name` of `entry` holding `value`.
using ssOptionFilter = int32_t (*)(const ssIfDriverConfig& entry, const std::string& name, int32_t value);

// Installs the filter (null: none); answers the one it replaces.
ssOptionFilter ssSetOptionFilter(ssOptionFilter filter);
// The value through the installed filter (unchanged without one).
int32_t ssFilterOption(const ssIfDriverConfig& entry, const std::string& name, int32_t value);
