// A hand-assembled TLCS-90 checksum program: 64 table bytes at 2000h read
// through (IX+0), each rotated left (RLCA) and added into HL by a
// subroutine (CALL/RET, LD E,A, LD D,n, ADD HL,DE), counted by DJNZ; the
// sum is stored at 3000h and the program loops at 0116h.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace t90_test {

inline constexpr uint16_t CHECKSUM_DONE = 0x0116;
inline constexpr uint16_t CHECKSUM_RESULT = 0x3000;
// LD HL, LD IX, LD B (16); 64 passes of LD A,(IX+0) 10, RLCA 2, CALL 14,
// the routine 22, INC IX 4 and DJNZ 10, the last DJNZ 6; LD (mn),HL 14.
inline constexpr int CHECKSUM_STATES = 16 + 64 * 62 - 4 + 14;

inline uint16_t prepare_checksum(uint8_t* ram, uint8_t seed) {
  const std::initializer_list<uint8_t> main = {
      0x3A, 0x00, 0x00,        // 0100 LD HL,0
      0x3C, 0x00, 0x20,        // 0103 LD IX,2000h
      0x30, 0x40,              // 0106 LD B,64
      0xF0, 0x00, 0x2E,        // 0108 LD A,(IX+0)
      0xA0,                    // 010B RLCA
      0x1C, 0x30, 0x01,        // 010C CALL 0130h
      0x94,                    // 010F INC IX
      0x18, 0xF6,              // 0110 DJNZ 0108h
      0xEB, 0x00, 0x30, 0x42,  // 0112 LD (3000h),HL
      0xC8, 0xFE,              // 0116 JR 0116h
  };
  const std::initializer_list<uint8_t> add = {
      0x2B,        // 0130 LD E,A
      0x32, 0x00,  // 0131 LD D,0
      0xF9, 0x70,  // 0133 ADD HL,DE
      0x1E,        // 0135 RET
  };
  uint16_t at = 0x0100;
  for (uint8_t b : main) ram[at++] = b;
  at = 0x0130;
  for (uint8_t b : add) ram[at++] = b;
  unsigned sum = 0;
  for (int i = 0; i < 64; ++i) {
    const auto t = static_cast<uint8_t>(i * seed + 5);
    ram[0x2000 + i] = t;
    sum += static_cast<uint8_t>((t << 1) | (t >> 7));
  }
  return static_cast<uint16_t>(sum);
}

}  // namespace t90_test
