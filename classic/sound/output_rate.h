// The output rate every classic core renders at, from the `sampling_rate`
// setting.
#pragma once

#include <cstdint>

int32_t classic_output_rate();
