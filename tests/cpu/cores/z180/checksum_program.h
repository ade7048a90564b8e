// A hand-assembled checksum program of unprefixed Z180 (Z80) opcodes: it
// walks a 16-byte table, adds every byte into a 16-bit sum in DE and folds
// it into C as C = RLC(C XOR byte), through a subroutine that saves A with
// PUSH/POP, then stores C at 8000h and the sum at 8001h. Shared by the
// tests and the benchmark; the benchmark's form jumps back to the start
// instead of halting (a jump no busy-loop skip shortens).
#pragma once

#include <array>
#include <cstdint>

namespace z180_checksum {

inline constexpr std::array<uint8_t, 16> kTable = {0x3C, 0x81, 0x7E, 0xFF, 0x00, 0x10, 0x55, 0xAA,
                                                  0xC3, 0x18, 0x99, 0x66, 0xE7, 0x24, 0x0F, 0xF0};

// Worked out by hand from the table: the sum of the bytes is 1837 (072Dh);
// the fold runs 00h -> 78h F3h 1Bh C9h 93h 07h A4h 1Ch BFh 4Fh ADh 97h E0h
// 89h 0Dh FBh.
inline constexpr uint16_t kSum = 0x072D;
inline constexpr uint8_t kFold = 0xFB;

inline constexpr uint16_t kResult = 0x8000;  // the fold; the sum at 8001h, low byte first
inline constexpr uint16_t kHaltAddress = 0x001C;
inline constexpr uint16_t kStack = 0xF000;

// The image from logical address 0000h; `loop_forever` puts JP 0000h where
// the test form halts.
inline std::array<uint8_t, 0x50> image(bool loop_forever) {
  std::array<uint8_t, 0x50> m{};
  const uint8_t code[] = {
      0x31, 0x00, 0xF0,  // 0000 LD SP,F000h
      0x21, 0x40, 0x00,  // 0003 LD HL,0040h   the table
      0x06, 0x10,        // 0006 LD B,16
      0x11, 0x00, 0x00,  // 0008 LD DE,0
      0x0E, 0x00,        // 000B LD C,0
      0x7E,              // 000D LD A,(HL)
      0xCD, 0x30, 0x00,  // 000E CALL 0030h
      0x23,              // 0011 INC HL
      0x10, 0xF9,        // 0012 DJNZ 000Dh
      0x79,              // 0014 LD A,C
      0x32, 0x00, 0x80,  // 0015 LD (8000h),A
      0xEB,              // 0018 EX DE,HL
      0x22, 0x01, 0x80,  // 0019 LD (8001h),HL
      0x76,              // 001C HALT
  };
  const uint8_t mix[] = {
      0xF5,        // 0030 PUSH AF
      0x83,        // 0031 ADD A,E
      0x5F,        // 0032 LD E,A
      0x7A,        // 0033 LD A,D
      0xCE, 0x00,  // 0034 ADC A,0
      0x57,        // 0036 LD D,A
      0xF1,        // 0037 POP AF
      0xA9,        // 0038 XOR C
      0x07,        // 0039 RLCA
      0x4F,        // 003A LD C,A
      0xC9,        // 003B RET
  };
  for (size_t i = 0; i < sizeof code; ++i) m[i] = code[i];
  for (size_t i = 0; i < sizeof mix; ++i) m[0x30 + i] = mix[i];
  for (size_t i = 0; i < kTable.size(); ++i) m[0x40 + i] = kTable[i];
  if (loop_forever) {
    m[kHaltAddress] = 0xC3;  // JP 0000h
    m[kHaltAddress + 1] = 0x00;
    m[kHaltAddress + 2] = 0x00;
  }
  return m;
}

}  // namespace z180_checksum
