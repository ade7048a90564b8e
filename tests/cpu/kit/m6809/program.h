// A self-checking 6809 program: sums three times each byte of a 64-byte
// table at 0x3000, sixteen times over, folds the sum (a 16-bit rotate and a
// byte swap in a subroutine), compares it with the word the test stores at
// 0x3100 and writes 0x01 (match) or 0xFF to 0x3102, then loops at 0x2036.
// It loads and stores through immediate, extended and indexed modes,
// pushes and pulls, multiplies and branches both ways.
#pragma once

#include <cstdint>

namespace m6809_test {

inline constexpr uint16_t PROGRAM_START = 0x2000;
inline constexpr uint16_t PROGRAM_DONE = 0x2036;
inline constexpr uint16_t PROGRAM_TABLE = 0x3000;
inline constexpr uint16_t PROGRAM_EXPECTED = 0x3100;
inline constexpr uint16_t PROGRAM_RESULT = 0x3102;

inline constexpr uint8_t program[] = {
    0x10, 0xCE, 0x0F, 0x00,  // 2000 LDS #$0F00
    0x10, 0x8E, 0x00, 0x10,  // 2004 LDY #16
    0xCE, 0x00, 0x00,        // 2008 LDU #0
    0x8E, 0x30, 0x00,        // 200B outer: LDX #$3000
    0xC6, 0x40,              // 200E LDB #64
    0xA6, 0x80,              // 2010 loop: LDA ,X+
    0x34, 0x04,              // 2012 PSHS B
    0xC6, 0x03,              // 2014 LDB #3
    0x3D,                    // 2016 MUL
    0x33, 0xCB,              // 2017 LEAU D,U
    0x35, 0x04,              // 2019 PULS B
    0x5A,                    // 201B DECB
    0x26, 0xF2,              // 201C BNE loop
    0x31, 0x3F,              // 201E LEAY -1,Y
    0x26, 0xE9,              // 2020 BNE outer
    0x1F, 0x30,              // 2022 TFR U,D
    0x17, 0x00, 0x11,        // 2024 LBSR fold
    0x10, 0xB3, 0x31, 0x00,  // 2027 CMPD $3100
    0x26, 0x04,              // 202B BNE fail
    0x86, 0x01,              // 202D LDA #1
    0x20, 0x02,              // 202F BRA store
    0x86, 0xFF,              // 2031 fail: LDA #$FF
    0xB7, 0x31, 0x02,        // 2033 store: STA $3102
    0x20, 0xFE,              // 2036 done: BRA done
    0x58,                    // 2038 fold: ASLB
    0x49,                    // 2039 ROLA
    0xC9, 0x00,              // 203A ADCB #0
    0x1E, 0x89,              // 203C EXG A,B
    0x39,                    // 203E RTS
};

// Fills the table from `seed` and stores the folded sum the program must find.
inline void prepare_program(uint8_t* mem, uint8_t seed) {
  for (int i = 0; i < static_cast<int>(sizeof program); ++i) mem[PROGRAM_START + i] = program[i];
  uint32_t sum = 0;
  for (int i = 0; i < 64; ++i) {
    const auto v = static_cast<uint8_t>(i * seed + 7);
    mem[PROGRAM_TABLE + i] = v;
    sum += v * 3u;
  }
  const uint16_t u = static_cast<uint16_t>(sum * 16);
  // ASLB ; ROLA ; ADCB #0 : a 16-bit rotate left; then EXG A,B.
  const uint16_t rotated = static_cast<uint16_t>((u << 1) | (u >> 15));
  const uint16_t folded = static_cast<uint16_t>((rotated << 8) | (rotated >> 8));
  mem[PROGRAM_EXPECTED] = static_cast<uint8_t>(folded >> 8);
  mem[PROGRAM_EXPECTED + 1] = static_cast<uint8_t>(folded);
  mem[0xFFFE] = PROGRAM_START >> 8;
  mem[0xFFFF] = PROGRAM_START & 0xFF;
}

}  // namespace m6809_test
