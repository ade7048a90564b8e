// The Kaneko 68000 boards' program patches: 68000 words stored high byte
// first.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kaneko {

inline void PutWords(uint8_t* at, const uint16_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    at[2 * i] = static_cast<uint8_t>(words[i] >> 8);
    at[2 * i + 1] = static_cast<uint8_t>(words[i]);
  }
}

}  // namespace kaneko
