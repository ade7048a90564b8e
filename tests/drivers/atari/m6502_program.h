// Small 6502 programs for the 6502 board tests: chip writes through memory
// and a program image with its vectors.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace m6502test {

// LDA #register / STA reg_address / LDA #value / STA data_address for each.
inline std::vector<uint8_t> WritesStore(const std::vector<std::pair<uint8_t, uint8_t>>& writes, uint16_t reg_address,
                                        uint16_t data_address) {
  std::vector<uint8_t> code;
  for (const auto& [reg, value] : writes)
    code.insert(code.end(), {0xA9, reg, 0x8D, uint8_t(reg_address), uint8_t(reg_address >> 8), 0xA9, value, 0x8D,
                             uint8_t(data_address), uint8_t(data_address >> 8)});
  return code;
}

// LDA #value / STA address for each.
inline std::vector<uint8_t> Stores(const std::vector<std::pair<uint16_t, uint8_t>>& stores) {
  std::vector<uint8_t> code;
  for (const auto& [address, value] : stores)
    code.insert(code.end(), {0xA9, value, 0x8D, uint8_t(address), uint8_t(address >> 8)});
  return code;
}

// A 64 KB image whose reset code at `start` is SEI / LDX #FFh / TXS / CLI
// (CLI left out when `irq` is false) / JMP to itself, with the NMI, reset
// and IRQ vectors pointing at `nmi`, `start` and `irq_handler`.
inline boardtest::Image Program(uint16_t start, uint16_t nmi, uint16_t irq_handler, bool irq = true) {
  boardtest::Image p(0x10000);
  p.at(start).emit({0x78, 0xA2, 0xFF, 0x9A});
  if (irq) p.emit({0x58});
  const uint16_t loop = static_cast<uint16_t>(p.pc);
  p.emit({0x4C, uint8_t(loop), uint8_t(loop >> 8)});
  p.at(0xFFFA).word_le(nmi).word_le(start).word_le(irq_handler);
  return p;
}

// POKEY channel 1 as a pure tone at full volume on the 64 kHz clock:
// clock / 28 / (2 (divider + 1)) Hz.
inline std::vector<std::pair<uint8_t, uint8_t>> PokeyToneWrites(uint8_t divider) {
  return {{0x08, 0x00}, {0x00, divider}, {0x01, 0xAF}};
}
inline double PokeyToneHz(double clock, uint8_t divider) { return clock / 28.0 / (2.0 * (divider + 1)); }

}  // namespace m6502test
