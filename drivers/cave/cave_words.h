// The routines the Cave drivers write over a game's 68000 program: words
// stored high byte first, as the processor reads them.
#pragma once
#include <cstdint>

inline void CaveWriteWords(uint8_t* image, uint32_t address, const uint16_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    image[address + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
    image[address + 2 * i + 1] = static_cast<uint8_t>(words[i]);
  }
}
