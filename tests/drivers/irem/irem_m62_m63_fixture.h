// The Irem M62 and M63 sound boards' programs, shared by their tests and
// the family tone table: each takes the code from its interrupt and keys a
// tone on the first AY-3-8910 for code 10h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace iremm6xtest {

using boardtest::Image;

// 6803 code for one PSG A write through the ports: the byte on port 1, then
// port 2 from strobe-high to strobe-low with the register (bit 2) or data
// choice and PSG A's select (bit 3).
inline void M62PsgWrite(Image& p, uint8_t byte, bool reg) {
  const uint8_t high = reg ? 0x0D : 0x09;
  p.emit({0x86, byte, 0x97, 0x02, 0x86, high, 0x97, 0x03, 0x86, uint8_t(high & ~1), 0x97, 0x03});
}

inline constexpr uint16_t kM62TonePeriod = 0x40;

// Reset: SEI / LDS #$00FF / both ports output / CLI / BRA *. The IRQ reads
// the code through PSG A's port A (register 14, port 1 as input), starts a
// PSG A tone for code 10h and returns; the NMI only returns.
inline std::vector<uint8_t> M62Program() {
  Image p(0x10000);
  p.at(0x4000).emit({0x0F, 0x8E, 0x00, 0xFF, 0x86, 0xFF, 0x97, 0x00, 0x97, 0x01, 0x0E, 0x20, 0xFE});
  p.at(0x4100);
  M62PsgWrite(p, 14, true);
  p.emit({0x86, 0x00, 0x97, 0x00,    // port 1 input
          0x86, 0x08, 0x97, 0x03,    // PSG A selected, strobe low
          0x96, 0x02,                // LDAA port 1: the code
          0xC6, 0xFF, 0xD7, 0x00,    // port 1 output again
          0x81, 0x10, 0x26, 0x00});  // CMPA #$10 / BNE done
  const size_t branch = p.pc - 1;
  for (const auto& [reg, value] : boardtest::AyToneWrites(kM62TonePeriod)) {
    M62PsgWrite(p, reg, true);
    M62PsgWrite(p, value, false);
  }
  p.bytes[branch] = uint8_t(p.pc - (branch + 1));
  p.emit({0x3B});
  p.at(0x4200).emit({0x3B});
  p.at(0xFFF8).emit({0x41, 0x00});  // IRQ
  p.at(0xFFFC).emit({0x42, 0x00});  // NMI
  p.at(0xFFFE).emit({0x40, 0x00});  // reset
  return p.bytes;
}

inline constexpr uint16_t kM63TonePeriod = 0x100;

// 8039: reset jumps to EN I / JMP $; the interrupt (003h) reads the code
// with port 2 = 60h, takes it with 50h, and for code 10h writes the tone to
// PSG 1: port 2 = E0h, then a MOVX whose address is the register; port 2 =
// A0h, then one whose address is the value.
inline std::vector<uint8_t> M63Program() {
  Image p(0x1000);
  p.emit({0x24, 0x00});                              // JMP 100h
  p.at(0x003).emit({0x04, 0x80});                    // JMP 080h
  p.at(0x080).emit({0x23, 0x60, 0x3A, 0x80, 0xA9,   // MOV A,#60h / OUTL P2,A / MOVX A,@R0 / MOV R1,A
                    0x23, 0x50, 0x3A, 0xF9,         // MOV A,#50h / OUTL P2,A / MOV A,R1
                    0xD3, 0x10, 0x96, 0x00});       // XRL A,#10h / JNZ done
  const size_t branch = p.pc - 1;
  for (const auto& [reg, value] : boardtest::AyToneWrites(kM63TonePeriod))
    p.emit({0x23, 0xE0, 0x3A, 0xB8, reg, 0x90, 0x23, 0xA0, 0x3A, 0xB8, value, 0x90});
  p.bytes[branch] = uint8_t(p.pc);
  p.emit({0x93});                                    // RETR
  p.at(0x100).emit({0x05, 0x24, 0x01});              // EN I / JMP 101h
  return p.bytes;
}

}  // namespace iremm6xtest
