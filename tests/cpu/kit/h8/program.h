// A hand-assembled checksum over 16 bytes at 0x2000, using byte, word and
// longword operations: a 16-bit sum, an 8-bit XOR and a 32-bit
// rotate-and-add, stored at 0x3000 (word), 0x3002 (byte) and 0x3004
// (longword). It ends in BRA $ at CHECKSUM_DONE after CHECKSUM_STATES states.
#pragma once

#include <cstdint>

namespace h8_test {

inline constexpr uint32_t CHECKSUM_START = 0x1000;
inline constexpr uint32_t CHECKSUM_DATA = 0x2000;
inline constexpr uint32_t CHECKSUM_DONE = 0x1034;
// Set-up 20, 16 rounds of 24, stores 22.
inline constexpr int CHECKSUM_STATES = 20 + 16 * 24 + 22;

inline constexpr uint8_t checksum_program[] = {
    0x7A, 0x00, 0x00, 0x00, 0x20, 0x00,  // 1000 MOV.L #0x2000,ER0
    0xFA, 0x10,                          // 1006 MOV.B #16,R2L
    0x79, 0x03, 0x00, 0x00,              // 1008 MOV.W #0,R3
    0x7A, 0x04, 0x00, 0x00, 0x00, 0x00,  // 100C MOV.L #0,ER4
    0xFD, 0x00,                          // 1012 MOV.B #0,R5L
    0x6C, 0x09,                          // 1014 loop: MOV.B @ER0+,R1L
    0x17, 0x51,                          // 1016 EXTU.W R1
    0x09, 0x13,                          // 1018 ADD.W R1,R3
    0x15, 0x9D,                          // 101A XOR.B R1L,R5L
    0x17, 0x71,                          // 101C EXTU.L ER1
    0x12, 0xB4,                          // 101E ROTL.L ER4
    0x0A, 0x94,                          // 1020 ADD.L ER1,ER4
    0x1A, 0x0A,                          // 1022 DEC.B R2L
    0x46, 0xEE,                          // 1024 BNE loop
    0x6B, 0x83, 0x30, 0x00,              // 1026 MOV.W R3,@0x3000:16
    0x6A, 0x8D, 0x30, 0x02,              // 102A MOV.B R5L,@0x3002:16
    0x01, 0x00, 0x6B, 0x84, 0x30, 0x04,  // 102E MOV.L ER4,@0x3004:16
    0x40, 0xFE,                          // 1034 BRA $
};

// Puts the reset vector, the program and the bytes first, first + step, ...
// into a 64 KiB memory.
inline void prepare_checksum(uint8_t* mem, int first, int step) {
  const uint8_t vector[4] = {0, static_cast<uint8_t>(CHECKSUM_START >> 16), static_cast<uint8_t>(CHECKSUM_START >> 8),
                             static_cast<uint8_t>(CHECKSUM_START)};
  for (int i = 0; i < 4; ++i) mem[i] = vector[i];
  for (uint32_t i = 0; i < sizeof checksum_program; ++i) mem[CHECKSUM_START + i] = checksum_program[i];
  for (int i = 0; i < 16; ++i) mem[CHECKSUM_DATA + i] = static_cast<uint8_t>(first + step * i);
}

}  // namespace h8_test
