// The Thunder Ceptor programs of the board's tests: the 6502's, the HD63701's and the sub ROM.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/namco/tceptor_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/namco/namco_fixture.h"

namespace tceptortest {

// "main", 6502 code at 0x8000:
//   SEI / LDX #FFh / TXS / LDA #55h / STA 3000h / LDA #44h / STA 3004h
//   loop: LDA 3000h / BEQ skip / STA 3000h (taken: the write clears it) /
//         the YM2151 tone
//   skip: LDA 3001h / STA 10h / JMP loop
inline std::vector<uint8_t> MainProgram() {
  boardtest::Image p(TceptorDriver::kRegionSize);
  p.at(0x8000).emit({0x78, 0xA2, 0xFF, 0x9A, 0xA9, 0x55, 0x8D, 0x00, 0x30, 0xA9, 0x44, 0x8D, 0x04, 0x30});
  const uint16_t loop = static_cast<uint16_t>(p.pc);
  std::vector<uint8_t> tone = {0x8D, 0x00, 0x30};
  for (const auto& [reg, value] : boardtest::OpmToneWrites())
    for (uint8_t b : {uint8_t(0xA9), reg, uint8_t(0x8D), uint8_t(0x00), uint8_t(0x20), uint8_t(0xA9), value,
                      uint8_t(0x8D), uint8_t(0x01), uint8_t(0x20)})
      tone.push_back(b);
  p.emit({0xAD, 0x00, 0x30, 0xF0, uint8_t(tone.size())}).emit(tone);
  p.emit({0xAD, 0x01, 0x30, 0x85, 0x10, 0x4C, uint8_t(loop), uint8_t(loop >> 8)});
  p.at(0xFFFC).emit({0x00, 0x80});
  return p.bytes;
}

// "mcu", HD63701 code at 0x8000:
//   LDS #00FFh / LDAA #99h / STAA 2001h / loop: LDAA 2004h / STAA 0080h /
//   BRA loop
inline std::vector<uint8_t> McuProgram() {
  boardtest::Image p(TceptorDriver::kRegionSize);
  p.at(0x8000).emit({0x8E, 0x00, 0xFF, 0x86, 0x99, 0xB7, 0x20, 0x01});
  p.emit({0xB6, 0x20, 0x04, 0xB7, 0x00, 0x80, 0x20, 0xF8});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

// "sub": the voice ROM in its upper half starts 12 34, and 0x8010 on holds
// 56 78.
inline std::vector<uint8_t> SubRom() {
  boardtest::Image p(TceptorDriver::kRegionSize);
  p.at(0x8000).emit({0x12, 0x34});
  p.at(0x8010).emit({0x56, 0x78});
  return p.bytes;
}

}  // namespace tceptortest
