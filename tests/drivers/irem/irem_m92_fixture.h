// The Irem M92 board test's sound program, shared with the family tone
// table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace iremm92test {

using boardtest::Image;

// MOV BYTE [disp16],imm8 with DS at 0A800h: one write into the handler window.
inline void StoreByte(Image& p, uint16_t disp, uint8_t value) { p.emit({0xC6, 0x06, uint8_t(disp), uint8_t(disp >> 8), value}); }

inline constexpr uint8_t kGa20Rate = 0xF0;  // 887456 / 16 samples per second
inline constexpr uint32_t kGa20Start = 0x1000, kGa20End = 0xF000;

// The board's program as the pair of 16-bit ROMs holds it: the low 128 KB of
// the V30's space, whose last 16 bytes also appear at the reset vector.
//
//   0060  vectors 18h (YM2151) and 19h (sound code): 0000:0300, 0000:0200
//   0100  CLI / SS = 0A000h, SP = 4000h / DS = 0A800h / STI / JMP $
//   0200  PUSH AX / MOV AX,[0044h] (the code) / MOV [0044h],AX (taken)
//         CMP AX,10h / JZ +3 / JMP done
//         the YM2151 tone through 0A8040h/0A8042h, then GA20 voice 0 from
//         kGa20Start to kGa20End at kGa20Rate, full volume, played
//   done  POP AX / IRET
//   0300  IRET
//   1FFF0 JMP FAR 0000:0100
inline std::vector<uint8_t> SoundProgram() {
  Image p(0x20000);
  p.at(0x60).emit({0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00});
  p.at(0x100).emit({0xFA, 0xB8, 0x00, 0xA0, 0x8E, 0xD0, 0xBC, 0x00, 0x40, 0xB8, 0x00, 0xA8, 0x8E, 0xD8, 0xFB,
                    0xEB, 0xFE});
  p.at(0x200).emit({0x50, 0xA1, 0x44, 0x00, 0xA3, 0x44, 0x00, 0x3D, 0x10, 0x00, 0x74, 0x03, 0xE9, 0x00, 0x00});
  const size_t jump = p.pc - 2;
  for (const auto& [reg, value] : boardtest::OpmToneWrites()) {
    StoreByte(p, 0x40, reg);
    StoreByte(p, 0x42, value);
  }
  const uint8_t ga20[] = {uint8_t(kGa20Start >> 4), uint8_t(kGa20Start >> 12), uint8_t(kGa20End >> 4),
                          uint8_t(kGa20End >> 12), kGa20Rate, 0xFF, 0x01};
  for (int r = 0; r < 7; ++r) StoreByte(p, uint16_t(2 * r), ga20[r]);
  const size_t done = p.pc;
  p.bytes[jump] = uint8_t(done - (jump + 2));
  p.bytes[jump + 1] = uint8_t((done - (jump + 2)) >> 8);
  p.emit({0x58, 0xCF});
  p.at(0x300).emit({0xCF});
  p.at(0x1FFF0).emit({0xEA, 0x00, 0x01, 0x00, 0x00});
  return p.bytes;
}

// A square wave of 64-sample period from kGa20Start on.
inline std::vector<uint8_t> SamplePcm() {
  std::vector<uint8_t> pcm(0x10000, 0x80);
  for (uint32_t i = kGa20Start; i < kGa20End; ++i) pcm[i] = (i & 32) ? 0xC0 : 0x40;
  return pcm;
}

// The program as the board's pair of 16-bit ROMs holds it: the even and
// the odd bytes.
inline std::vector<boardtest::Member> ProgramMembers() {
  const std::vector<uint8_t> code = SoundProgram();
  Image whole(code.size());
  whole.bytes = code;
  return {{"even.bin", whole.Half(true, code.size() / 2)}, {"odd.bin", whole.Half(false, code.size() / 2)}};
}

// The catalogue title of the program with its sample ROM, for tone code
// 10h.
inline boardtest::CatalogueTitle ToneTitle() {
  std::vector<boardtest::Member> members = ProgramMembers();
  members.push_back({"pcm.bin", SamplePcm()});
  return boardtest::CatalogueTitle{
      .members = members, .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "pcm.bin", 0}},
      .code = 0x10};
}

}  // namespace iremm92test
