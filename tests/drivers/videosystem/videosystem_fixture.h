// Made-up sound programs for the Video System boards, each keying one tone
// for kToneCode:
// - the YM2610 boards: the NMI takes the code from the board's latch port
//   (and acknowledges it where the board has a port for that) and calls the
//   Neo Geo tests' FM tone (one sine on channel 2) through the chip's first
//   two ports;
// - Hatris: the program polls the latch port 04h and keys the YM2608's
//   FM tone through ports 08h/09h;
// - Rabio Lepus: the maskable interrupt (mode 1) reads the latch at F200h
//   and keys the YM2151 at F000h/F001h.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"

namespace vstest {

inline constexpr uint8_t kToneCode = 0x10;

// The YM2610 boards' program (the RAM under `stack`):
//   0000  DI / LD SP,stack / IM 1 / JR $
//   0066  NMI: PUSH AF / IN A,(latch) [/ OUT (ack),A] / CP 10h / CALL Z,0100h
//         / POP AF / RETN
//   0100  the FM tone writes at chip, chip + 1 / RET
inline std::vector<uint8_t> Ym2610Program(uint8_t latch_port, uint8_t chip_port, int ack_port = -1,
                                          uint16_t stack = 0x8000) {
  std::vector<uint8_t> read = {0xDB, latch_port};
  if (ack_port >= 0) read.insert(read.end(), {0xD3, uint8_t(ack_port)});
  return boardtest::Z80HandlerProgram(0x10000, stack, true, read, kToneCode,
                                      boardtest::Z80WritesOut(neogeotest::FmToneWrites(), chip_port,
                                                              uint8_t(chip_port + 1)));
}

inline std::vector<uint8_t> HatrisToneProgram() {
  return boardtest::Z80PollProgram(0x20000, 0x8000, {0xDB, 0x04}, kToneCode,
                                   boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x08, 0x09));
}

inline std::vector<uint8_t> RabioLepusToneProgram() {
  return boardtest::Z80HandlerProgram(0x10000, 0x0000, false, {0x3A, 0x00, 0xF2}, kToneCode,
                                      boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xF000, 0xF001));
}

}  // namespace vstest
