// The hand-assembled uPD7810 checksum program shared by the tests and the
// benchmark.
#pragma once

#include <cstddef>
#include <cstdint>

namespace upd7810_test {

// A hand-assembled checksum: 64 table bytes at 2000h added into DE (ADD
// A,E then ADC A,D through A), counted by DCR C, whose borrow after the 64th
// pass skips the loop's JR; the sum is stored at 3000h and the program
// loops at 011Ah. Hand-worked: the 16-bit sum of the bytes.
inline constexpr uint16_t kChecksumDone = 0x011A;
// LXI, LXI, MVI (27); 64 passes of LDAX 7, ADD 8, MOV 4, MVI 7, ADC 8,
// MOV 4, DCR 4, JR 10, the last JR skipped (4); LXI, MOV, STAX, MOV, STAX (32).
inline constexpr int kChecksumStates = 27 + 64 * 52 - 6 + 32;

inline uint16_t prepare_checksum(uint8_t* ram, uint8_t seed) {
  const uint8_t program[] = {
      0x34, 0x00, 0x20,  // 0100 LXI H,2000h
      0x24, 0x00, 0x00,  // 0103 LXI D,0
      0x6B, 0x3F,        // 0106 MVI C,63
      0x2D,              // 0108 loop: LDAX (HL+)
      0x60, 0xC5,        // 0109 ADD A,E
      0x1D,              // 010B MOV E,A
      0x69, 0x00,        // 010C MVI A,0
      0x60, 0xD4,        // 010E ADC A,D
      0x1C,              // 0110 MOV D,A
      0x53,              // 0111 DCR C
      0xF5,              // 0112 JR loop
      0x34, 0x00, 0x30,  // 0113 LXI H,3000h
      0x0D,              // 0116 MOV A,E
      0x3D,              // 0117 STAX (HL+)
      0x0C,              // 0118 MOV A,D
      0x3B,              // 0119 STAX (HL)
      0xFF,              // 011A JR 011Ah
  };
  for (size_t i = 0; i < sizeof program; ++i) ram[0x100 + i] = program[i];
  unsigned sum = 0;
  for (int i = 0; i < 64; ++i) {
    const auto t = static_cast<uint8_t>(i * seed + 9);
    ram[0x2000 + i] = t;
    sum += t;
  }
  return static_cast<uint16_t>(sum);
}

}  // namespace upd7810_test
