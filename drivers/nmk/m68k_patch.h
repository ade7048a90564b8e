// 68000 code of our own written over a game's program.
#pragma once
#include <cstddef>
#include <cstdint>

// A block of 68000 words and where it goes.
struct ssNmkCodeBlock {
  uint32_t at;
  const uint16_t* words;
  size_t count;
};

// Stores the block's words high byte first, never past `size` bytes.
inline void ssNmkWriteBlock(uint8_t* memory, size_t size, const ssNmkCodeBlock& block) {
  for (size_t i = 0; i < block.count; ++i) {
    const size_t at = block.at + 2 * i;
    if (at + 1 >= size) return;
    memory[at] = static_cast<uint8_t>(block.words[i] >> 8);
    memory[at + 1] = static_cast<uint8_t>(block.words[i]);
  }
}
