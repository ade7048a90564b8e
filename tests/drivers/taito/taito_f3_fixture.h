// A made-up Taito F3 sound title: a 68000 program that reads the shared-RAM
// queue at 140000h and, for a start message (81h n, n not 0), keys ES5505
// voice 0 on a looped sine in the "pcm" ROM; a stop message (82h n) keys it
// off. Split into the "sub0"/"sub1" byte lanes the board keeps its program
// in, with the sine as the high bytes of the sample words.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace f3test {

using boardtest::Image;

inline constexpr uint32_t kPeriod = 64;     // sample words of one sine cycle
inline constexpr uint16_t kStep = 0x800;    // one word per chip sample
inline constexpr double kChipRate = 15238050.0 / 512;
inline constexpr double kToneHz = kChipRate / kPeriod;  // about 465 Hz

// Branch helpers: the word after a Bcc opcode is where its displacement
// counts from.
struct Asm {
  Image& p;
  uint32_t base;  // the program's address on the bus
  uint32_t here() const { return base + uint32_t(p.pc); }
  // A branch to an address already known, with a word displacement.
  void b(uint16_t op, uint32_t target) {
    const int32_t d = int32_t(target) - int32_t(here() + 2);
    p.words({op, uint16_t(int16_t(d))});
  }
  // A short branch whose target comes later: patched by `land`.
  size_t fwd(uint16_t op) {
    const size_t at = p.pc;
    p.words({op});
    return at;
  }
  void land(size_t at) {
    const int32_t d = int32_t(p.pc) - int32_t(at + 2);
    p.bytes.at(at + 1) = uint8_t(int8_t(d));
  }
};

inline constexpr uint16_t kBeq = 0x6700, kBra = 0x6000;

// MOVE.W #value,d16(A1): an ES5505 register write.
inline void ChipWrite(Image& p, uint16_t reg, uint16_t value) { p.words({0x337C, value, uint16_t(reg * 2)}); }

// The next queue cell into D<reg>: MOVE.B 0(A0,D7.W),Dn / ADDQ.W #2,D7 /
// ANDI.W #7FEh,D7.
inline void NextCell(Image& p, int reg) { p.words({uint16_t(0x1030 | reg << 9), 0x7000, 0x5447, 0x0247, 0x07FE}); }

// The program as the 68000 sees it from C00000h (the sub area). Reset: SSP
// FF00h in work RAM, PC C00400h. Interrupts stay masked.
inline Image Program() {
  Image p(0x1000);
  p.at(0).long_be(0x0000FF00).long_be(0x00C00400);
  p.at(0x400);
  Asm a{p, 0xC00000};
  p.words({0x41F9}).long_be(0x140000);  // LEA 140000h,A0
  p.words({0x43F9}).long_be(0x200000);  // LEA 200000h,A1
  p.words({0x7E00});                    // MOVEQ #0,D7: the read index
  const uint32_t loop = a.here();
  p.words({0x7000});                                        // MOVEQ #0,D0
  p.words({0x1039}).long_be(0x140900).words({0xE148});      // MOVE.B index high,D0 / LSL.W #8,D0
  p.words({0x1039}).long_be(0x140902).words({0xB047});      // MOVE.B index low,D0 / CMP.W D7,D0
  a.b(kBeq, loop);
  NextCell(p, 1);
  p.words({0x0C01, 0x0081});
  const size_t to_start = a.fwd(kBeq);
  p.words({0x0C01, 0x0082});
  const size_t to_stop = a.fwd(kBeq);
  a.b(kBra, loop);

  a.land(to_start);
  NextCell(p, 2);
  p.words({0x4A02});  // TST.B D2
  a.b(kBeq, loop);
  const uint32_t end = (kPeriod * 16) << 11;
  ChipWrite(p, 15, 0);  // page: voice 0
  ChipWrite(p, 1, kStep >> 1);
  ChipWrite(p, 2, 0);
  ChipWrite(p, 3, 0);
  ChipWrite(p, 4, uint16_t(end >> 18));
  ChipWrite(p, 5, uint16_t(end >> 2));
  ChipWrite(p, 6, 0xFFFF);
  ChipWrite(p, 7, 0xFFFF);
  ChipWrite(p, 8, 0xFF00);
  ChipWrite(p, 9, 0xFF00);
  ChipWrite(p, 0, 0x0C08);  // loop, output pair 0, filter wide open
  a.b(kBra, loop);

  a.land(to_stop);
  NextCell(p, 2);
  ChipWrite(p, 15, 0);
  ChipWrite(p, 8, 0);
  ChipWrite(p, 9, 0);
  ChipWrite(p, 0, 0x0003);  // both stop bits
  a.b(kBra, loop);
  return p;
}

// One byte per sample word: the sine's high bytes, `amplitude` of 127.
inline std::vector<uint8_t> SinePcm(size_t size = 0x2000, int amplitude = 100) {
  std::vector<uint8_t> rom(size);
  for (size_t i = 0; i < size; ++i)
    rom[i] = uint8_t(int8_t(std::lround(amplitude * std::sin(2 * M_PI * double(i) / kPeriod))));
  return rom;
}

inline std::vector<mirl_test::Member> Members(const Image& program = Program(), int amplitude = 100) {
  return {{"sub0.bin", program.Half(true, 0x800)},
          {"sub1.bin", program.Half(false, 0x800)},
          {"pcm.bin", SinePcm(0x2000, amplitude)}};
}

inline std::vector<boardtest::Rom> Items() {
  return {{"sub0", "sub0.bin", 0}, {"sub1", "sub1.bin", 0}, {"pcm", "pcm.bin", 0}};
}

}  // namespace f3test
