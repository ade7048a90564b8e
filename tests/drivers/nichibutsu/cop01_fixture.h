// The Cop 01 family's sound programs as the family tone table plays them:
// Cop 01 and MagMax take code 10h in the interrupt of the code, Tube Panic
// in that of its 120 Hz tick (its program clears the latch on port 7),
// Mighty Guy polls; each keys a tone on one of its chips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/nichibutsu/mightguy_sample_chip.h"
#include "tests/drivers/board_fixture.h"

namespace cop01test {

using boardtest::Image;

// The AY-3-8910 tone of the rows.
inline constexpr uint16_t kPeriod = 177;

// 0000  DI / LD SP,stack / IM 1 / EI / JR $
// 0038  LD A,(clear) / IN A,(06h) / AND 0FEh / CP latch / JR NZ,+n / [body]
//       EI / RETI
inline std::vector<uint8_t> InterruptProgram(uint16_t stack, uint16_t clear, uint8_t latch,
                                             const std::vector<uint8_t>& body) {
  Image p(0x1000);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8), 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x38).emit({0x3A, uint8_t(clear), uint8_t(clear >> 8), 0xDB, 0x06, 0xE6, 0xFE});
  p.emit(boardtest::Z80IfA(latch, body)).emit({0xFB, 0xED, 0x4D});
  return p.bytes;
}

// 0000  DI / loop: IN A,(06h) / CP latch / JR NZ,loop / [body] / JR $
inline std::vector<uint8_t> PollingProgram(uint8_t latch, const std::vector<uint8_t>& body) {
  Image p(0x1000);
  p.emit({0xF3, 0xDB, 0x06, 0xFE, latch, 0x20, 0xFA}).emit(body).emit({0x18, 0xFE});
  return p.bytes;
}

// The tone on the AY-3-8910 at `reg_port`/`reg_port + 1`.
inline std::vector<uint8_t> AyTone(uint8_t reg_port) {
  return boardtest::Z80WritesOut(boardtest::AyToneWrites(kPeriod), reg_port, uint8_t(reg_port + 1));
}

// Tube Panic's: the tone on its third chip, then the latch cleared.
inline std::vector<uint8_t> TubePanicBody() {
  std::vector<uint8_t> body = AyTone(4);
  body.insert(body.end(), {0xD3, 0x07});
  return body;
}

// Mighty Guy's sample chip: a square wave of 8 samples at 4 x 1302.083 Hz
// from the sample ROM, and the writes that start it.
inline std::vector<uint8_t> SquareSamples() {
  std::vector<uint8_t> square(MightyGuySampleChip::kRomSize);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i & 4) ? 0xC0 : 0x40;
  return square;
}
inline std::vector<uint8_t> SampleBody() {
  return boardtest::Z80WritesOut({{0x18, 0x30}, {0x51, 0x00}, {0x52, 0x00}, {0x32, 0x02}}, 2, 3);
}
inline constexpr double kSquareHz = 4 * 1302.0833333333333 / 8;

}  // namespace cop01test
