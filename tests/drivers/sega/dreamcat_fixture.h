// The Dream Catcher sound programs of the board's tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/sega/sega_dreamcat_driver.h"
#include "tests/drivers/board_fixture.h"

namespace dreamcattest {

inline constexpr uint8_t kToneCode = 0x10;

// LD A,value / LD (address),A.
inline std::vector<uint8_t> Store(uint16_t address, uint8_t value) {
  return {0x3E, value, 0x32, uint8_t(address), uint8_t(address >> 8)};
}

// Selects bank 3, copies the first and last byte of the window to A000h
// and A001h, writes 5Ah at D123h, takes 124 Hz interrupts counting them at
// A010h, and keeps copying port 80h to A002h.
inline std::vector<uint8_t> BoardProgram() {
  boardtest::Image p(DreamCatchDriver::kProgramSize);
  for (size_t i = 0; i < p.bytes.size(); ++i) p.bytes[i] = uint8_t(i * 7 + (i >> 9));
  p.emit({0xF3, 0x31, 0xF0, 0xA7, 0xED, 0x56});    // DI / LD SP,A7F0h / IM 1
  p.emit({0x3E, 0x03, 0xD3, 0x00});                // LD A,3 / OUT (00h),A
  p.emit({0x3A, 0x00, 0x80, 0x32, 0x00, 0xA0});    // LD A,(8000h) / LD (A000h),A
  p.emit({0x3A, 0xFF, 0x9F, 0x32, 0x01, 0xA0});    // LD A,(9FFFh) / LD (A001h),A
  p.emit(Store(0xD123, 0x5A));
  p.emit({0xAF, 0x32, 0x10, 0xA0, 0xFB});          // XOR A / LD (A010h),A / EI
  const size_t loop = p.pc;
  p.emit({0xDB, 0x80, 0x32, 0x02, 0xA0});          // IN A,(80h) / LD (A002h),A
  p.emit({0x18, uint8_t(int(loop) - int(p.pc + 2))});
  // PUSH AF / LD A,(A010h) / INC A / LD (A010h),A / POP AF / EI / RETI
  p.at(0x0038).emit({0xF5, 0x3A, 0x10, 0xA0, 0x3C, 0x32, 0x10, 0xA0, 0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

// The tone program: writes a 64-sample square into wave memory and, when
// port 80h reads the code, loops it on voice 0 at FD 0800h: one sample per
// clock / 308.
inline std::vector<uint8_t> ToneProgram() {
  boardtest::Image p(0x200);
  p.emit({0xF3, 0x31, 0xF0, 0xA7});
  p.emit(Store(0xC007, 0x00));                                  // wave bank 0
  p.emit({0x21, 0x00, 0xD0});                                   // LD HL,D000h
  p.emit({0x06, 32, 0x36, 0xC0, 0x23, 0x10, 0xFB});             // 32 x +64
  p.emit({0x06, 32, 0x36, 0x40, 0x23, 0x10, 0xFB});             // 32 x -64
  p.emit({0x36, 0xFF});                                         // loop mark
  const size_t wait = p.pc;
  p.emit({0xDB, 0x80, 0xFE, kToneCode, 0x20, uint8_t(int(wait) - int(p.pc + 6))});
  p.emit(Store(0xC007, 0xC0));                                  // sound on, voice 0
  for (const auto& [reg, value] : std::vector<std::pair<uint16_t, uint8_t>>{
           {0xC000, 0xFF}, {0xC001, 0xFF}, {0xC002, 0x00}, {0xC003, 0x08}, {0xC004, 0x00}, {0xC005, 0x00},
           {0xC006, 0x00}, {0xC008, 0xFE}})
    p.emit(Store(reg, value));
  p.emit({0x18, 0xFE});
  return p.bytes;
}

}  // namespace dreamcattest
