// The Game Boy player: plays GBS and GBR images inside the engine.
#pragma once

#include <cstdint>

// The loader `nsf_load` calls for images that start with "GBS" or "GBRF":
// 0 success, 1 out of memory, 2 bad format.
int gbs_load(const uint8_t* image, uint32_t size);
