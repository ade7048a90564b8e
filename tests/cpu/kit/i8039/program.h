// A hand-assembled 8039 checksum program: three passes over a 32-byte table
// in page 3 (MOVP3), each byte rotated left (RL A) and added into a 16-bit
// sum at RAM 0x20-0x21 by a subroutine (CALL/RET, ADD/ADDC through @R1);
// DJNZ counts the bytes and the passes. At the end it switches to register
// bank 1, copies the sum to R2/R3 of that bank (RAM 26-27) and loops at 0x02F.
#pragma once

#include <cstdint>

namespace i8039_test {

inline constexpr uint16_t CHECKSUM_DONE = 0x02F;
inline constexpr uint16_t CHECKSUM_TABLE = 0x300;
inline constexpr int CHECKSUM_SUM = 0x20;       // RAM: low byte, then high byte
inline constexpr int CHECKSUM_COPY = 26;        // bank 1 R2 (low), R3 (high)
inline constexpr int CHECKSUM_CYCLES = 1862;    // machine cycles from reset to the end loop

struct CodeBlock {
  uint16_t at;
  uint8_t bytes[24];
  int size;
};

inline constexpr CodeBlock checksum_program[] = {
    {0x000, {0x04, 0x10}, 2},        // JMP 010h
    {0x003, {0x93}, 1},              // INT: RETR
    {0x007, {0x93}, 1},              // timer: RETR
    {0x010,
     {0xB8, 0x20,                    // 010 MOV R0,#20h
      0xB0, 0x00,                    // 012 MOV @R0,#0
      0x18,                          // 014 INC R0
      0xB0, 0x00,                    // 015 MOV @R0,#0
      0xBF, 0x03,                    // 017 MOV R7,#3
      0xBE, 0x20,                    // 019 outer: MOV R6,#32
      0xBD, 0x00,                    // 01B MOV R5,#0
      0xFD,                          // 01D loop: MOV A,R5
      0xE3,                          // 01E MOVP3 A,@A
      0x14, 0x40,                    // 01F CALL 040h
      0x1D,                          // 021 INC R5
      0xEE, 0x1D,                    // 022 DJNZ R6,loop
      0xEF, 0x19},                   // 024 DJNZ R7,outer
     22},
    {0x026,
     {0xD5,                          // 026 SEL RB1
      0xB8, 0x20,                    // 027 MOV R0,#20h
      0xF0,                          // 029 MOV A,@R0
      0xAA,                          // 02A MOV R2,A
      0x18,                          // 02B INC R0
      0xF0,                          // 02C MOV A,@R0
      0xAB,                          // 02D MOV R3,A
      0xC5,                          // 02E SEL RB0
      0x04, 0x2F},                   // 02F done: JMP 02Fh
     11},
    {0x040,
     {0xB9, 0x20,                    // 040 MOV R1,#20h
      0xE7,                          // 042 RL A
      0x61,                          // 043 ADD A,@R1
      0xA1,                          // 044 MOV @R1,A
      0x19,                          // 045 INC R1
      0x27,                          // 046 CLR A
      0x71,                          // 047 ADDC A,@R1
      0xA1,                          // 048 MOV @R1,A
      0x83},                         // 049 RET
     10},
};

inline uint8_t checksum_byte(int i, uint8_t seed) { return static_cast<uint8_t>(i * seed + 7); }

// Loads the program and its table; returns the sum it must find: three
// times the sum of the bytes rotated left by one, modulo 65536.
inline uint16_t prepare_checksum(uint8_t* rom, uint8_t seed) {
  for (const CodeBlock& p : checksum_program)
    for (int i = 0; i < p.size; ++i) rom[p.at + i] = p.bytes[i];
  unsigned sum = 0;
  for (int i = 0; i < 32; ++i) {
    const uint8_t t = checksum_byte(i, seed);
    rom[CHECKSUM_TABLE + i] = t;
    sum += static_cast<uint8_t>((t << 1) | (t >> 7));
  }
  return static_cast<uint16_t>(3 * sum);
}

}  // namespace i8039_test
