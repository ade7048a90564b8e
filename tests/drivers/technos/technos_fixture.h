// Hand-assembled 6809/HD6309 and 6502 pieces of the Technos board tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace technostest {

using boardtest::Image;

// 6809: LDA #register / STA reg_address / LDA #value / STA data_address for
// each write (10 bytes a write).
inline std::vector<uint8_t> M6809Writes(const std::vector<std::pair<uint8_t, uint8_t>>& writes,
                                        uint16_t reg_address, uint16_t data_address) {
  std::vector<uint8_t> code;
  for (const auto& [reg, value] : writes)
    code.insert(code.end(), {0x86, reg, 0xB7, uint8_t(reg_address >> 8), uint8_t(reg_address), 0x86, value, 0xB7,
                             uint8_t(data_address >> 8), uint8_t(data_address)});
  return code;
}

// 6809: `body` run only when B holds `code` (CMPB #code / BNE past it).
inline std::vector<uint8_t> M6809IfB(uint8_t code, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {0xC1, code, 0x26, uint8_t(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A 6809 program: reset at 0x8000 sets S to `stack`, unmasks the IRQ and
// idles; the IRQ handler at 0x8100 reads the code into B from `latch`, runs
// `on_code` for `code`, and keys the YM2151-style `off` writes for `stop`.
inline std::vector<uint8_t> M6809IrqProgram(uint16_t stack, uint16_t latch, uint8_t code,
                                            const std::vector<uint8_t>& on_code, uint8_t stop,
                                            const std::vector<uint8_t>& off) {
  Image p(0x10000);
  p.at(0x8000).emit({0x10, 0xCE, uint8_t(stack >> 8), uint8_t(stack), 0x1C, 0xEF, 0x20, 0xFE});
  p.at(0x8100).emit({0xF6, uint8_t(latch >> 8), uint8_t(latch)});
  p.emit(M6809IfB(code, on_code)).emit(M6809IfB(stop, off)).emit({0x3B});
  p.at(0xFFF8).emit({0x81, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

// Double Dragon: code 0x10 keys the YM2151 tone at 0x2800/0x2801 (440 Hz),
// 0xFF keys it off.
inline std::vector<uint8_t> DoubleDragonToneProgram() {
  return M6809IrqProgram(0x0F00, 0x1000, 0x10, M6809Writes(boardtest::OpmToneWrites(), 0x2800, 0x2801), 0xFF,
                         M6809Writes({{0x08, 0x00}}, 0x2800, 0x2801));
}

// Kunio-kun: code 0x10 keys the YM3526 tone at 0x2800/0x2801 (OplToneHz of
// the 3 MHz clock), 0xFF keys it off. The FIRQ that the chip's timers pulse
// stays masked.
inline std::vector<uint8_t> KunioToneProgram() {
  return M6809IrqProgram(0x0F00, 0x1000, 0x10, M6809Writes(boardtest::OplToneWrites(), 0x2800, 0x2801), 0xFF,
                         M6809Writes({{0xB0, 0x00}}, 0x2800, 0x2801));
}

// Xain'd Sleena: the boot run stores 0x5A at 0x0100; the IRQ handler keys
// YM2203 #1's tone for code 0x10.
inline std::vector<uint8_t> SleenaProgram() {
  boardtest::Image p(0x10000);
  p.at(0x8000).emit({0x10, 0xCE, 0x07, 0x00, 0x86, 0x5A, 0xB7, 0x01, 0x00, 0x1C, 0xEF, 0x20, 0xFE});
  p.at(0x8100).emit({0xF6, 0x10, 0x00});
  p.emit(M6809IfB(0x10, M6809Writes(boardtest::OpnToneWrites(), 0x2800, 0x2801)));
  p.emit({0x3B});
  p.at(0xFFF8).emit({0x81, 0x00});
  p.at(0xFFFE).emit({0x80, 0x00});
  return p.bytes;
}

// 6502 code: the latch written with `value`, then the control byte `strobe`
// and 0 (one falling edge).
inline std::vector<uint8_t> PsgStrobe(uint8_t value, uint8_t strobe) {
  return {0xA9, value, 0x8D, 0x30, 0x18, 0xA9, strobe, 0x8D, 0x40, 0x18, 0xA9, 0x00, 0x8D, 0x40, 0x18};
}

// A synthetic Bogey Manor program with routines where the patches call: the
// set-up at 0xE806 marks 0x0100, the sound routine at 0xE800 jumps to 0xE920,
// which for code 0x10 at the latch keys an AY #1 tone and marks 0x0101.
inline constexpr uint16_t kBogeyTonePeriod = 0x80;
inline std::vector<uint8_t> BogeyProgram() {
  boardtest::Image p(0x10000);
  p.at(0xE800).emit({0x4C, 0x20, 0xE9});
  p.at(0xE806).emit({0xA9, 0x5A, 0x8D, 0x00, 0x01, 0x60});
  std::vector<uint8_t> body;
  for (const auto& [reg, value] : boardtest::AyToneWrites(kBogeyTonePeriod)) {
    const std::vector<uint8_t> select = PsgStrobe(reg, 0x30);
    const std::vector<uint8_t> data = PsgStrobe(value, 0x20);
    body.insert(body.end(), select.begin(), select.end());
    body.insert(body.end(), data.begin(), data.end());
  }
  body.insert(body.end(), {0xA9, 0x01, 0x8D, 0x01, 0x01});
  p.at(0xE920).emit({0xAD, 0x01, 0x17, 0xC9, 0x10, 0xF0, 0x01, 0x60});
  p.emit(body).emit({0xA9, 0x00, 0x8D, 0x01, 0x17, 0x60});
  p.at(0xFFFC).word_le(0x4047).word_le(0x4027);
  return p.bytes;
}

}  // namespace technostest
