// Hand-assembled 6809 pieces shared by the Namco board tests, and the System 1
// program shared by its tests and benchmark.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace namcotest {

// 6809 code for a list of chip writes: LDA #register / STA reg_addr /
// LDA #value / STA data_addr for each.
inline std::vector<uint8_t> M6809Writes(const std::vector<std::pair<uint8_t, uint8_t>>& writes, uint16_t reg_addr,
                                        uint16_t data_addr) {
  std::vector<uint8_t> code;
  for (const auto& [reg, value] : writes) {
    for (uint8_t b : {uint8_t(0x86), reg, uint8_t(0xB7), uint8_t(reg_addr >> 8), uint8_t(reg_addr)}) code.push_back(b);
    for (uint8_t b : {uint8_t(0x86), value, uint8_t(0xB7), uint8_t(data_addr >> 8), uint8_t(data_addr)})
      code.push_back(b);
  }
  return code;
}

// 6809: when the byte at `flag` is `mark` and the byte at `code` is `want`,
// `body` runs; the flag is cleared whenever it held the mark. Falls through.
//   LDA flag / CMPA #mark / BNE out / LDA code / CMPA #want / BNE clear /
//   body / clear: CLR flag / out:
inline std::vector<uint8_t> M6809IfRequest(uint16_t flag, uint8_t mark, uint16_t code, uint8_t want,
                                           const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {0xB6, uint8_t(flag >> 8), uint8_t(flag), 0x81, mark, 0x26,
                              uint8_t(3 + 7 + body.size())};
  for (uint8_t b : {uint8_t(0xB6), uint8_t(code >> 8), uint8_t(code), uint8_t(0x81), want, uint8_t(0x26),
                    uint8_t(body.size())})
    out.push_back(b);
  out.insert(out.end(), body.begin(), body.end());
  for (uint8_t b : {uint8_t(0x7F), uint8_t(flag >> 8), uint8_t(flag)}) out.push_back(b);
  return out;
}

// INC address (extended).
inline std::vector<uint8_t> M6809Inc(uint16_t address) { return {0x7C, uint8_t(address >> 8), uint8_t(address)}; }

// System 1: the interrupt counts in work RAM, the code that keys the tone and
// the song request's mark.
inline constexpr uint16_t kSystem1IrqCount = 0x8001;
inline constexpr uint16_t kSystem1FirqCount = 0x8002;
inline constexpr uint8_t kSystem1ToneCode = 0x10;
inline constexpr uint8_t kSystem1SongMark = 0x40;

// The 128 KB code region; bank 0 also shows at 0xC000-0xFFFF.
//   C000  LDS #9F00h / (YM2151 timer A at 512, its interrupt on) /
//         ANDCC #0AFh / BRA *
//   C040  IRQ: INC 8001h / the tone when 7101h holds 40h and 7100h the
//         tone code, then CLR 7101h / RTI
//   C100  FIRQ: INC 8002h / flag A reset (register 14h = 15h) / RTI
// Bank 3 holds 0x33 at its first byte, bank 1 0x11.
inline std::vector<uint8_t> System1Program(bool timer) {
  boardtest::Image p(0x20000);
  p.emit({0x10, 0xCE, 0x9F, 0x00});
  if (timer) p.emit(M6809Writes({{0x10, 0x80}, {0x11, 0x00}, {0x14, 0x15}}, 0x4000, 0x4001));
  p.emit({0x1C, 0xAF, 0x20, 0xFE});
  p.at(0x0040).emit(M6809Inc(kSystem1IrqCount));
  p.emit(M6809IfRequest(0x7101, kSystem1SongMark, 0x7100, kSystem1ToneCode,
                        M6809Writes(boardtest::OpmToneWrites(), 0x4000, 0x4001)));
  p.emit({0x3B});
  p.at(0x0100).emit(M6809Inc(kSystem1FirqCount)).emit(M6809Writes({{0x14, 0x15}}, 0x4000, 0x4001)).emit({0x3B});
  p.at(0x3FF6).emit({0xC1, 0x00, 0xC0, 0x40});
  p.at(0x3FFE).emit({0xC0, 0x00});
  p.at(0x4000).emit({0x11});
  p.at(0xC000).emit({0x33});
  return p.bytes;
}

}  // namespace namcotest
