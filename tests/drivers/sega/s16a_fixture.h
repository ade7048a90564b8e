// A made-up System 16A title: a Z80 program whose NMI handler keys a YM2151
// tone for code 0x10 and starts the 8039, an 8039 program that streams the
// sample ROM to its DAC while its command is non-zero, and a small sample
// ROM of low-level bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace s16atest {

using boardtest::Image;

inline constexpr uint8_t kToneCode = 0x10;
inline constexpr uint8_t kSilenceCode = 0x00;
// Control port value of the tone: command 1, bank bits 2-4 high (no bank),
// address bit 14 clear.
inline constexpr uint8_t kPlayControl = 0x3C;
inline constexpr uint8_t kStopControl = 0x1C;
inline double ToneHz() { return boardtest::OpmToneHz(4000000.0); }

// Z80:
//   0000  DI / LD SP,0000h / YM2151 0x1B = C0h (8039 running, INT clear) / JR $
//   0066  NMI: PUSH AF / IN A,(40h)
//         code 10h: the tone (ports 00h/01h), port 80h = 3Ch, 0x1B = 40h
//         code 00h: key off, port 80h = 1Ch, 0x1B = C0h
//         POP AF / RETN
inline std::vector<uint8_t> Z80Program() {
  using boardtest::Z80IfA;
  using boardtest::Z80WritesOut;
  std::vector<uint8_t> tone = Z80WritesOut(boardtest::OpmToneWrites(), 0x00, 0x01);
  tone.insert(tone.end(), {0x3E, kPlayControl, 0xD3, 0x80});
  const std::vector<uint8_t> int_on = Z80WritesOut({{0x1B, 0x40}}, 0x00, 0x01);
  tone.insert(tone.end(), int_on.begin(), int_on.end());
  std::vector<uint8_t> silence = Z80WritesOut({{0x08, 0x00}}, 0x00, 0x01);
  silence.insert(silence.end(), {0x3E, kStopControl, 0xD3, 0x80});
  const std::vector<uint8_t> int_off = Z80WritesOut({{0x1B, 0xC0}}, 0x00, 0x01);
  silence.insert(silence.end(), int_off.begin(), int_off.end());

  Image p(0x8000);
  p.emit({0xF3, 0x31, 0x00, 0x00}).emit(Z80WritesOut({{0x1B, 0xC0}}, 0x00, 0x01)).emit({0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xDB, 0x40}).emit(Z80IfA(kToneCode, tone)).emit(Z80IfA(kSilenceCode, silence));
  p.emit({0xF1, 0xED, 0x45});
  return p.bytes;
}

// 8039 (MCS-48):
//   000  JMP 010h
//   010  MOV R2,#0 / MOV R3,#0
//   014  IN A,P2 / ANL A,#70h / JZ 014h         wait for a command
//   019  MOV A,R2 / MOVD P4,A / MOV A,R2 / SWAP A / MOVD P5,A
//        MOV A,R3 / MOVD P6,A / MOV A,R3 / SWAP A / MOVD P7,A
//   023  INS A,BUS / OUTL P1,A                   sample byte to the DAC
//   025  INC R2 / JMP 014h
inline std::vector<uint8_t> SubProgram() {
  Image p(0x400);
  p.emit({0x04, 0x10});
  p.at(0x010).emit({0xBA, 0x00, 0xBB, 0x00, 0x0A, 0x53, 0x70, 0xC6, 0x14});
  p.emit({0xFA, 0x3C, 0xFA, 0x47, 0x3D, 0xFB, 0x3E, 0xFB, 0x47, 0x3F});
  p.emit({0x08, 0x39, 0x1A, 0x04, 0x14});
  return p.bytes;
}

// 256 bytes close to the DAC's midpoint, no two neighbours alike.
inline std::vector<uint8_t> SampleRom() {
  std::vector<uint8_t> rom(0x100);
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(0x7C + (i * 5) % 9);
  return rom;
}

inline std::vector<boardtest::Member> Members() {
  return {{"main.bin", Z80Program()}, {"sub.bin", SubProgram()}, {"adpcm.bin", SampleRom()}};
}

}  // namespace s16atest
