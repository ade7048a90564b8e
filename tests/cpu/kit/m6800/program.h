// A hand-assembled checksum program for every 6800-family processor (6800
// instructions only): three passes over a 64-byte table at 0x2000, each
// byte rotated left (ASLA, ADCA #0) and added into a 16-bit sum at
// 0x2100-0x2101 by a subroutine (BSR/RTS); B counts the bytes and is kept
// on the stack across the call (PSHB/PULB), a memory byte counts the passes
// (DEC extended). It ends in a loop at 0x1020.
#pragma once

#include <cstdint>

namespace m6800_test {

inline constexpr uint16_t CHECKSUM_START = 0x1000;
inline constexpr uint16_t CHECKSUM_DONE = 0x1020;
inline constexpr uint16_t CHECKSUM_TABLE = 0x2000;
inline constexpr uint16_t CHECKSUM_SUM = 0x2100;  // high byte first

// Cycles from reset to the end loop, added up by hand from the instruction
// tables: prologue + 3 x (LDX, LDAB, 64 x inner loop, DEC, BNE).
//   6800:    22 + 3 x (5 + 64 x 60 + 6 + 4) = 11587
//   6801:    21 + 3 x (5 + 64 x 52 + 6 + 3) = 10047
//   HD63701: 19 + 3 x (5 + 64 x 47 + 6 + 3) =  9085
inline constexpr int CHECKSUM_CYCLES[3] = {11587, 10047, 9085};

inline constexpr uint8_t checksum_program[] = {
    0x8E, 0x0E, 0xFF,  // 1000 LDS #$0EFF
    0x7F, 0x21, 0x00,  // 1003 CLR $2100
    0x7F, 0x21, 0x01,  // 1006 CLR $2101
    0x86, 0x03,        // 1009 LDAA #3
    0xB7, 0x21, 0x02,  // 100B STAA $2102
    0xCE, 0x20, 0x00,  // 100E outer: LDX #$2000
    0xC6, 0x40,        // 1011 LDAB #64
    0x37,              // 1013 loop: PSHB
    0x8D, 0x0C,        // 1014 BSR accum
    0x33,              // 1016 PULB
    0x08,              // 1017 INX
    0x5A,              // 1018 DECB
    0x26, 0xF8,        // 1019 BNE loop
    0x7A, 0x21, 0x02,  // 101B DEC $2102
    0x26, 0xEE,        // 101E BNE outer
    0x20, 0xFE,        // 1020 done: BRA done
    0xA6, 0x00,        // 1022 accum: LDAA 0,X
    0x48,              // 1024 ASLA
    0x89, 0x00,        // 1025 ADCA #0
    0xBB, 0x21, 0x01,  // 1027 ADDA $2101
    0xB7, 0x21, 0x01,  // 102A STAA $2101
    0xB6, 0x21, 0x00,  // 102D LDAA $2100
    0x89, 0x00,        // 1030 ADCA #0
    0xB7, 0x21, 0x00,  // 1032 STAA $2100
    0x39,              // 1035 RTS
};

// Loads the program, its table and the reset vector; returns the sum it
// must find: three times the sum of the bytes rotated left, modulo 65536.
inline uint16_t prepare_checksum(uint8_t* mem, uint8_t seed) {
  for (unsigned i = 0; i < sizeof checksum_program; ++i) mem[CHECKSUM_START + i] = checksum_program[i];
  unsigned sum = 0;
  for (int i = 0; i < 64; ++i) {
    const auto t = static_cast<uint8_t>(i * seed + 7);
    mem[CHECKSUM_TABLE + i] = t;
    sum += static_cast<uint8_t>((t << 1) | (t >> 7));
  }
  mem[0xFFFE] = CHECKSUM_START >> 8;
  mem[0xFFFF] = CHECKSUM_START & 0xFF;
  return static_cast<uint16_t>(3 * sum);
}

}  // namespace m6800_test
