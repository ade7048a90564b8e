// A stand-in for the Game Boy loader, linked into the frame's test program in
// place of the engine's own: it counts the images that nsf_load hands it.
#pragma once

#include <cstdint>

namespace fake_gbs {

inline int calls = 0;
inline uint32_t size = 0;
inline int result = 0;  // what the stand-in answers

}  // namespace fake_gbs
