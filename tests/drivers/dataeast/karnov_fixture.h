// The Karnov board's fixture program, shared by the board test and its
// benchmark.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"

namespace karnovtest {

inline constexpr int kToneCode = 0x10;

// Karnov's sound program: the NMI reads the latch (0800h); 10h keys a
// YM2203 FM tone at 1000h/1001h and the stop code 1 keys it off. Reset at
// 8000h idles with interrupts on; the IRQ counts in 20h.
inline std::vector<uint8_t> KarnovProgram() {
  boardtest::Image p = m6502test::Program(0x8000, 0x8100, 0x8400);
  const std::vector<uint8_t> tone = m6502test::WritesStore(capcomtest::OpnToneWrites(), 0x1000, 0x1001);
  const std::vector<uint8_t> off = m6502test::WritesStore({{0x28, 0x00}}, 0x1000, 0x1001);
  // NMI: PHA / LDA 0800h / CMP #10h / BEQ tone / CMP #01h / BNE done /
  // key-off / skip: JMP done / tone: writes / done: PLA / RTI (the tone is too
  // long for a branch over it).
  const uint16_t tone_at = static_cast<uint16_t>(0x8100 + 12 + off.size() + 3);
  const uint16_t done = static_cast<uint16_t>(tone_at + tone.size());
  p.at(0x8100).emit({0x48, 0xAD, 0x00, 0x08, 0xC9, 0x10, 0xF0, uint8_t(off.size() + 7), 0xC9, 0x01,
                     0xD0, uint8_t(off.size())});
  p.emit(off).emit({0x4C, uint8_t(done), uint8_t(done >> 8)});
  p.emit(tone).emit({0x68, 0x40});
  p.at(0x8400).emit({0xE6, 0x20, 0x40});
  return p.bytes;
}

// A Karnov-family board's tone program: the NMI reads the latch and, for
// code 10h, runs `tone` (PHA / LDA latch / CMP #10h / BEQ tone / JMP done /
// tone / done: PLA / RTI); the IRQ stays masked. It runs from `start`, in
// the board's ROM; `tone` fits in the 300h bytes before the IRQ.
inline std::vector<uint8_t> NmiCodeProgram(uint16_t latch, const std::vector<uint8_t>& tone, uint16_t start = 0x8000) {
  const uint16_t nmi = static_cast<uint16_t>(start + 0x100), irq = static_cast<uint16_t>(start + 0x400);
  boardtest::Image p = m6502test::Program(start, nmi, irq, false);
  const uint16_t done = static_cast<uint16_t>(nmi + 11 + tone.size());
  p.at(nmi).emit({0x48, 0xAD, uint8_t(latch), uint8_t(latch >> 8), 0xC9, kToneCode, 0xF0, 0x03, 0x4C, uint8_t(done),
                  uint8_t(done >> 8)});
  p.emit(tone).emit({0x68, 0x40});
  p.at(irq).emit({0x40});
  return p.bytes;
}
// The same with the tone's writes to the chip at `reg`/`data`.
inline std::vector<uint8_t> NmiToneProgram(uint16_t latch, const std::vector<std::pair<uint8_t, uint8_t>>& writes,
                                           uint16_t reg, uint16_t data, uint16_t start = 0x8000) {
  return NmiCodeProgram(latch, m6502test::WritesStore(writes, reg, data), start);
}

}  // namespace karnovtest
