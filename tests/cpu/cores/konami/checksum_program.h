// A hand-assembled checksum program for the Konami core: a DBJNZ loop over a
// 16-byte table (LDA ,X+, MUL by 3, a JSR to a routine that shifts D left by
// 2 and adds it to a word sum), then a DXJNZ loop that rotates the sum left
// by 3 and flips bits of its low byte five times, and a copy of the result
// through ,Y and d8,Y. It ends on BRA $ at kDone.
#pragma once

#include <cstdint>
#include <cstring>

namespace konami_checksum {

inline constexpr uint16_t kStart = 0x1000;
inline constexpr uint16_t kDone = 0x1034;
inline constexpr uint16_t kTable = 0x4000;
inline constexpr uint16_t kSum = 0x5000;   // the word result
inline constexpr uint16_t kCopy = 0x5010;  // its copy

// Table byte i = (i * 37 + seed) mod 256. Worked out from the program's
// steps: sum = the table bytes times 12, modulo 65,536; then five rounds of
// D = D rotated left by 3, B = B XOR 0xA5.
inline uint8_t table_byte(int i, uint8_t seed) { return static_cast<uint8_t>(i * 37 + seed); }
struct expected {
  uint8_t seed;
  uint16_t sum_after_first_loop;
  uint16_t result;
};
inline constexpr expected kSeed11{11, 0x5460, 0x1CF6};
inline constexpr expected kSeed200{200, 0x6A20, 0x03D6};

inline constexpr uint8_t kMain[] = {
    0x48, 0x7F, 0x00,        // 1000 LDS #$7F00
    0x42, 0x40, 0x00,        // 1003 LDX #$4000
    0xC3, 0x07, 0x50, 0x00,  // 1006 CLRW $5000
    0x11, 0x10,              // 100A LDB #16
    0x0C, 0x04,              // 100C loop: PSHS B
    0x12, 0x20,              // 100E LDA ,X+
    0x11, 0x03,              // 1010 LDB #3
    0xB3,                    // 1012 MUL
    0xA9, 0x07, 0x11, 0x00,  // 1013 JSR $1100
    0x0E, 0x04,              // 1017 PULS B
    0xAC, 0xF1,              // 1019 DBJNZ loop
    0x42, 0x00, 0x05,        // 101B LDX #5
    0x41, 0x07, 0x50, 0x00,  // 101E loop2: LDD $5000
    0xC0, 0x03,              // 1022 ROLD #3
    0x2D, 0xA5,              // 1024 EORB #$A5
    0x58, 0x07, 0x50, 0x00,  // 1026 STD $5000
    0xAD, 0xF2,              // 102A DXJNZ loop2
    0x44, 0x50, 0x00,        // 102C LDY #$5000
    0x41, 0x36,              // 102F LDD ,Y
    0x58, 0x34, 0x10,        // 1031 STD $10,Y
    0x60, 0xFE,              // 1034 BRA $
};
inline constexpr uint16_t kMix = 0x1100;
inline constexpr uint8_t kMixRoutine[] = {
    0xBE, 0x02,              // ASLD #2
    0x55, 0x07, 0x50, 0x00,  // ADDD $5000
    0x58, 0x07, 0x50, 0x00,  // STD $5000
    0x8F,                    // RTS
};

// Puts the program, its table and the reset vector into a 64 KB block.
inline void load(uint8_t* ram, uint8_t seed) {
  std::memcpy(ram + kStart, kMain, sizeof kMain);
  std::memcpy(ram + kMix, kMixRoutine, sizeof kMixRoutine);
  for (int i = 0; i < 16; ++i) ram[kTable + i] = table_byte(i, seed);
  ram[0xFFFE] = kStart >> 8;
  ram[0xFFFF] = kStart & 0xFF;
}

inline uint16_t word(const uint8_t* ram, uint16_t at) { return static_cast<uint16_t>(ram[at] << 8 | ram[at + 1]); }

}  // namespace konami_checksum
