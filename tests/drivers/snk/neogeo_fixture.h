// A Neo Geo sound cartridge made for the tests: a Z80 program whose NMI
// handler logs every byte the board sends, keys an FM tone and an ADPCM-A
// sample on the play code 0x34 and keys both off on the stop byte 0x03, and
// the sample ROMs it plays (ADPCM-A and ADPCM-B sines from the test
// encoders).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/support/adpcma_encoder.h"
#include "tests/support/deltat_encoder.h"

namespace neogeotest {

constexpr uint8_t kToneCode = 0x34;
constexpr uint8_t kStopByte = 0x03;
// The handler's log: byte i at 0xF800 + i, the count at 0xF900.
constexpr uint16_t kLog = 0xF800;
constexpr uint16_t kLogCount = 0xF900;

// FM channel 2 (part 1, slot 1) as one sine: algorithm 7, only operator 1
// at full level, both sides on; block 4, F-number 1038.
constexpr int kBlock = 4;
constexpr int kFnum = 1038;
inline double FmHz() { return kFnum * 8.0 * 8000000.0 / (144.0 * 1048576.0); }  // 439.97 Hz

// ADPCM-A: a sine of period 32 samples at 8 MHz / 432 over units 1-32
// (0x100-0x20FF, 16384 samples, 0.88 s).
constexpr double kAdpcmAPeriod = 32.0;
inline double AdpcmAHz() { return 8000000.0 / 432.0 / kAdpcmAPeriod; }  // 578.7 Hz
// ADPCM-B: a sine of period 64 samples over units 1-16 of its memory.
constexpr double kAdpcmBPeriod = 64.0;

inline std::vector<std::pair<uint8_t, uint8_t>> FmToneWrites() {
  std::vector<std::pair<uint8_t, uint8_t>> w = {{0xB5, 0xC0}, {0xB1, 0x07}};
  for (uint8_t op : {0x00, 0x04, 0x08, 0x0C}) {
    const uint8_t r = uint8_t(op + 1);
    w.insert(w.end(), {{uint8_t(0x30 + r), 1}, {uint8_t(0x40 + r), uint8_t(op == 0 ? 0 : 127)},
                       {uint8_t(0x50 + r), 31}, {uint8_t(0x60 + r), 0}, {uint8_t(0x70 + r), 0},
                       {uint8_t(0x80 + r), 0x0F}});
  }
  w.insert(w.end(), {{0xA5, uint8_t(kBlock << 3 | kFnum >> 8)}, {0xA1, uint8_t(kFnum)}, {0x28, 0xF1}});
  return w;
}
// ADPCM-A channel 1 from unit 1 to unit 32 at full level (part 2).
inline std::vector<std::pair<uint8_t, uint8_t>> AdpcmAKeyWrites() {
  return {{0x01, 0x3F}, {0x08, 0xDF}, {0x10, 0x01}, {0x18, 0x00}, {0x20, 0x20}, {0x28, 0x00}, {0x00, 0x01}};
}
// ADPCM-B from unit 1 to unit 16 at delta-N 0x4000 (a quarter of 8 MHz / 144).
inline std::vector<std::pair<uint8_t, uint8_t>> AdpcmBKeyWrites() {
  return {{0x10, 0x01}, {0x11, 0xC0}, {0x12, 0x01}, {0x13, 0x00}, {0x14, 0x10},
          {0x15, 0x00}, {0x19, 0x00}, {0x1A, 0x40}, {0x1B, 0xFF}, {0x10, 0x80}};
}

// The sound program (64 KB, the first part of the code region).
inline std::vector<uint8_t> Program(bool with_adpcm_b = false) {
  boardtest::Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0x00, 0x18, 0xFE});  // DI / LD SP,0 / JR $
  p.at(0x0066).emit({
      0xF5, 0xE5, 0xD5,        // PUSH AF / PUSH HL / PUSH DE
      0xDB, 0x00,              // IN A,(00h): the latch
      0x21, 0x00, 0xF9,        // LD HL,kLogCount
      0x5E, 0x34,              // LD E,(HL) / INC (HL)
      0x16, 0xF8, 0x12,        // LD D,F8h / LD (DE),A
      0xFE, kToneCode,         // CP tone
      0xCC, 0x00, 0x01,        // CALL Z,0100h
      0xFE, kStopByte,         // CP stop
      0xCC, 0x00, 0x04,        // CALL Z,0400h
      0xD1, 0xE1, 0xF1,        // POP DE / POP HL / POP AF
      0xED, 0x45,              // RETN
  });
  p.at(0x0100).emit(boardtest::Z80WritesOut(FmToneWrites(), 0x04, 0x05));
  p.emit(boardtest::Z80WritesOut(AdpcmAKeyWrites(), 0x06, 0x07));
  if (with_adpcm_b) p.emit(boardtest::Z80WritesOut(AdpcmBKeyWrites(), 0x04, 0x05));
  p.emit({0xC9});
  if (p.pc > 0x400) p.bytes.clear();  // the tone routine ran into the stop routine
  // Stop: FM key off, ADPCM-A channel 1 dumped, ADPCM-B reset.
  p.at(0x0400).emit(boardtest::Z80WritesOut({{0x28, 0x01}, {0x10, 0x01}}, 0x04, 0x05));
  p.emit(boardtest::Z80WritesOut({{0x00, 0x81}}, 0x06, 0x07));
  p.emit({0xC9});
  return p.bytes;
}

// ADPCM-A image: the sine in units 1-32.
inline std::vector<uint8_t> AdpcmARom() {
  std::vector<uint8_t> rom(0x2100, 0x80);
  adpcma_test::Encoder enc;
  const auto bytes = enc.encode(adpcma_test::Sine(0x4000, 1500, kAdpcmAPeriod));
  std::copy(bytes.begin(), bytes.end(), rom.begin() + 0x100);
  return rom;
}

// ADPCM-B image: the sine in units 1-16.
inline std::vector<uint8_t> AdpcmBRom() {
  std::vector<uint8_t> rom(0x1100, 0x80);
  const auto delta = deltat_test::Encode(adpcma_test::Sine(0x2000, 12000, kAdpcmBPeriod));
  std::copy(delta.bytes.begin(), delta.bytes.end(), rom.begin() + 0x100);
  return rom;
}

}  // namespace neogeotest
