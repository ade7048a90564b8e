// A hand-assembled 8085 checksum program: 64 table bytes at 0200h, each
// rotated left (RLC) and added into a 16-bit sum in DE by a subroutine
// (CALL/RET, ADD/ADC), counted down by DCR/JNZ; the sum is stored at 0300h
// (XCHG, SHLD) and the program loops at 0116h.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace i8085_test {

inline constexpr uint16_t CHECKSUM_DONE = 0x0116;
inline constexpr uint16_t CHECKSUM_TABLE = 0x0200;
inline constexpr uint16_t CHECKSUM_RESULT = 0x0300;
// LXI, LXI, MVI (27); 64 passes of MOV A,M 7, RLC 4, CALL 18, the routine
// 33, INX 6, DCR 4 and JNZ 10, the last JNZ 7 (5245); XCHG 4 and SHLD 16.
inline constexpr int CHECKSUM_T_STATES = 27 + 64 * 82 - 3 + 20;

inline void load_checksum_code(uint8_t* ram) {
  const std::initializer_list<uint8_t> main = {
      0x21, 0x00, 0x02,  // 0100 LXI H,0200h
      0x11, 0x00, 0x00,  // 0103 LXI D,0
      0x06, 0x40,        // 0106 MVI B,64
      0x7E,              // 0108 MOV A,M
      0x07,              // 0109 RLC
      0xCD, 0x30, 0x01,  // 010A CALL 0130h
      0x23,              // 010D INX H
      0x05,              // 010E DCR B
      0xC2, 0x08, 0x01,  // 010F JNZ 0108h
      0xEB,              // 0112 XCHG
      0x22, 0x00, 0x03,  // 0113 SHLD 0300h
      0xC3, 0x16, 0x01,  // 0116 JMP 0116h
  };
  const std::initializer_list<uint8_t> add = {
      0x83,        // 0130 ADD E
      0x5F,        // 0131 MOV E,A
      0x3E, 0x00,  // 0132 MVI A,0
      0x8A,        // 0134 ADC D
      0x57,        // 0135 MOV D,A
      0xC9,        // 0136 RET
  };
  uint16_t at = 0x0100;
  for (uint8_t b : main) ram[at++] = b;
  at = 0x0130;
  for (uint8_t b : add) ram[at++] = b;
}

// The table and the sum the program must find.
inline uint16_t prepare_checksum(uint8_t* ram, uint8_t seed) {
  load_checksum_code(ram);
  unsigned sum = 0;
  for (int i = 0; i < 64; ++i) {
    const auto t = static_cast<uint8_t>(i * seed + 3);
    ram[CHECKSUM_TABLE + i] = t;
    sum += static_cast<uint8_t>((t << 1) | (t >> 7));
  }
  return static_cast<uint16_t>(sum);
}

}  // namespace i8085_test
