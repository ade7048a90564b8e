// Hand-assembled sound programs of the NMK board tests: an NMK004 program
// for the TLCS-90 and a Thunder Dragon 2 program for the Z80, each keying a
// YM2203 tone for code 0x10 and silencing it when the code changes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"

namespace nmktest {

using boardtest::Image;

inline constexpr uint8_t kToneCode = 0x10;
// The NMK004 program answers this code by writing 0x5A to its latch.
inline constexpr uint8_t kEchoCode = 0x20;
inline constexpr uint8_t kEchoValue = 0x5A;

inline const std::vector<std::pair<uint8_t, uint8_t>>& OpnSilenceWrites() {
  static const std::vector<std::pair<uint8_t, uint8_t>> writes = {{0x28, 0x00}};
  return writes;
}

// TLCS-90: LD (mn),n for each register/value pair at `reg`/`reg` + 1.
inline std::vector<uint8_t> T90WritesStore(const std::vector<std::pair<uint8_t, uint8_t>>& writes, uint16_t reg) {
  std::vector<uint8_t> code;
  const uint16_t data = uint16_t(reg + 1);
  for (const auto& [r, v] : writes)
    code.insert(code.end(), {0xEB, uint8_t(reg), uint8_t(reg >> 8), 0x37, r, 0xEB, uint8_t(data),
                             uint8_t(data >> 8), 0x37, v});
  return code;
}

// The NMK004's internal ROM: it idles polling 0xFB00; code 0x20 writes 0x5A
// to the latch at 0xFC00, code 0x10 keys the tone on the YM2203 at
// 0xF800/0xF801 and holds it until the latch changes, then keys it off.
inline std::vector<uint8_t> Nmk004Program() {
  Image p(0x2000);
  p.emit({0x3E, 0x00, 0xF7});                          // LD SP,F700h
  p.emit({0xE3, 0x00, 0xFB, 0x2E});                    // 0003 idle: LD A,(FB00h)
  p.emit({0x6F, kEchoCode, 0xCE, 0x05});               // CP A,20h / JR NZ,0010h
  p.emit({0xEB, 0x00, 0xFC, 0x37, kEchoValue});        // LD (FC00h),5Ah
  p.emit({0x6F, kToneCode, 0xCE, 0xEF});               // 0010 CP A,10h / JR NZ,idle
  p.emit({0x1C, 0x00, 0x01});                          // CALL 0100h
  p.emit({0xE3, 0x00, 0xFB, 0x2E});                    // 0017 held: LD A,(FB00h)
  p.emit({0x6F, kToneCode, 0xC6, 0xF8});               // CP A,10h / JR Z,held
  p.emit({0x1C, 0x00, 0x02});                          // CALL 0200h
  p.emit({0x1A, 0x03, 0x00});                          // JP idle
  p.at(0x0100).emit(T90WritesStore(capcomtest::OpnToneWrites(), 0xF800)).emit({0x1E});
  p.at(0x0200).emit(T90WritesStore(OpnSilenceWrites(), 0xF800)).emit({0x1E});
  return p.bytes;
}

// Thunder Dragon 2's program: it polls 0xF000 for a change of code; 0x10
// keys the tone (YM2203 at ports 0/1), selects block 5 of MSM6295 #0
// through port 0x91 and starts its phrase 1; 0 keys the tone off and stops
// the phrase.
inline std::vector<uint8_t> ThunderDragon2Program() {
  Image p(0x20000);
  p.emit({0xF3, 0x31, 0xF0, 0xDF});  // DI / LD SP,DFF0h
  p.emit({0x3A, 0x00, 0xF0});        // 0004 loop: LD A,(F000h)
  p.emit({0x21, 0x00, 0xC1});        // LD HL,C100h (the code seen last)
  p.emit({0xBE, 0x28, 0xF7});        // CP (HL) / JR Z,loop
  p.emit({0x77});                    // LD (HL),A
  p.emit({0xFE, kToneCode, 0xCC, 0x00, 0x01});  // CP 10h / CALL Z,0100h
  p.emit({0x7E, 0xB7, 0xCC, 0x00, 0x02});       // LD A,(HL) / OR A / CALL Z,0200h
  p.emit({0x18, 0xEA});                         // JR loop
  p.at(0x0100).emit(boardtest::Z80WritesOut(capcomtest::OpnToneWrites(), 0x00, 0x01));
  p.emit({0x3E, 0x25, 0xD3, 0x91});  // block 5 for MSM6295 #0
  p.emit({0x3E, 0x81, 0xD3, 0x80, 0x3E, 0x10, 0xD3, 0x80, 0xC9});  // phrase 1 on voice 1
  p.at(0x0200).emit(boardtest::Z80WritesOut(OpnSilenceWrites(), 0x00, 0x01));
  p.emit({0x3E, 0x78, 0xD3, 0x80, 0xC9});  // stop every voice
  return p.bytes;
}

// A 64 KB MSM6295 block: phrase 1 from 0x400 to the end, a triangle of 16
// samples (rate / 16 Hz).
inline std::vector<uint8_t> PhraseBlock() {
  std::vector<uint8_t> rom(0x10000, 0x80);
  const uint32_t start = 0x400, end = 0xFFFF;
  const uint8_t entry[6] = {uint8_t(start >> 16), uint8_t(start >> 8), uint8_t(start),
                            uint8_t(end >> 16),   uint8_t(end >> 8),   uint8_t(end)};
  for (int i = 0; i < 6; ++i) rom[8 + i] = entry[i];
  for (size_t i = start; i < rom.size(); ++i) rom[i] = ((i - start) & 4) ? 0xBB : 0x33;
  return rom;
}

}  // namespace nmktest
