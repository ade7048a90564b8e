// A hand-assembled checksum over 16 little-endian words at 0x400000, using
// 16- and 24-bit operations: a sum of the sign-extended words in D0 and a
// 24-bit double-and-add of the zero-extended words in D1, stored at
// 0x400040 (16 bits) and 0x400044 (24 bits). It ends in BRA $ at
// CHECKSUM_DONE after CHECKSUM_CYCLES cycles.
#pragma once

#include <cstdint>

namespace mn10200_test {

inline constexpr uint32_t CHECKSUM_START = 0x080000;
inline constexpr uint32_t CHECKSUM_DONE = 0x08001B;
// Set-up 11, fifteen rounds of 13 and a last one of 12, stores 8.
inline constexpr int CHECKSUM_CYCLES = 11 + 15 * 13 + 12 + 8;

inline constexpr uint8_t checksum_program[] = {
    0xF4, 0x74, 0x00, 0x00, 0x40,  // 080000 MOV 0x400000,A0
    0x80, 0x00,                    // 080005 MOV 0,D0
    0x85, 0x00,                    // 080007 MOV 0,D1
    0x8A, 0x10,                    // 080009 MOV 16,D2
    0x23,                          // 08000B loop: MOV (A0),D3
    0x9C,                          // 08000C ADD D3,D0
    0xB7,                          // 08000D EXTXU D3
    0x95,                          // 08000E ADD D1,D1
    0x9D,                          // 08000F ADD D3,D1
    0xD0, 0x02,                    // 080010 ADD 2,A0
    0xD6, 0xFF,                    // 080012 ADD -1,D2
    0xE9, 0xF5,                    // 080014 BNE loop
    0x40, 0x20,                    // 080016 MOV D0,(0x20,A0)
    0xF5, 0x51, 0x24,              // 080018 MOVX D1,(0x24,A0)
    0xEA, 0xFE,                    // 08001B BRA $
};

// The program at 0x080000 of `code` (a block seen from 0x080000) and the
// words first, first + step, ... at the start of `ram`.
inline void prepare_checksum(uint8_t* code, uint8_t* ram, uint32_t first, uint32_t step) {
  for (uint32_t i = 0; i < sizeof checksum_program; ++i) code[i] = checksum_program[i];
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t w = first + step * i;
    ram[2 * i] = static_cast<uint8_t>(w);
    ram[2 * i + 1] = static_cast<uint8_t>(w >> 8);
  }
}

}  // namespace mn10200_test
