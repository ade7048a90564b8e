// A made-up Jaleco 68000 sound board title: a program that polls the sound
// latch and, for code 10h, keys a YM2151 tone at 80000h/80002h and starts
// MSM6295 phrase 1 at A0000h, keying the tone off when the code changes;
// split into the even-byte and odd-byte "code" files that the boards keep
// their program in, with two sample ROMs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace jalecotest {

using boardtest::Image;

inline constexpr uint32_t kTableAddress = 0x700;

// The program, as the 68000 sees it:
//
//   000000  000FFF00 00000400     reset: SSP in work RAM, PC 400h
//   000068  00000600 (level 2), 000070 00000600 (level 4): RTE at 600h
//   000400  LEA 80000h,A0 / LEA 0A0000h,A1
//   00040C  loop: MOVE.W latch,D0 / CMPI.W #10h,D0 / BNE loop
//   000418  LEA 700h,A2 / MOVEQ #n-1,D1
//   000420  wr: MOVE.W (A2)+,(A0) / MOVE.W (A2)+,2(A0) / DBF D1,wr
//   00042A  MOVE.W #81h,(A1) / MOVE.W #10h,(A1)     phrase 1 on voice 0
//   000432  hold: MOVE.W latch,D0 / CMPI.W #10h,D0 / BEQ hold
//   00043E  MOVE.W #8,(A0) / MOVE.W #0,2(A0) / BRA loop      key off
//   000700  the tone's (register, value) words
inline Image Program(uint32_t latch) {
  Image p(0x40000);
  const auto& tone = boardtest::OpmToneWrites();
  p.at(0x000000).long_be(0x000FFF00).long_be(0x00000400);
  p.at(0x000068).long_be(0x00000600);
  p.at(0x000070).long_be(0x00000600);
  p.at(0x000400).words({0x41F9}).long_be(0x80000).words({0x43F9}).long_be(0xA0000);
  p.at(0x00040C).words({0x3039}).long_be(latch).words({0x0C40, 0x0010, 0x66F4});
  p.at(0x000418).words({0x45F9}).long_be(kTableAddress).words({uint16_t(0x7200 | (tone.size() - 1))});
  p.at(0x000420).words({0x309A, 0x315A, 0x0002, 0x51C9, 0xFFF8});
  p.at(0x00042A).words({0x32BC, 0x0081, 0x32BC, 0x0010});
  p.at(0x000432).words({0x3039}).long_be(latch).words({0x0C40, 0x0010, 0x67F4});
  p.at(0x00043E).words({0x30BC, 0x0008, 0x317C, 0x0000, 0x0002, 0x60C2});
  p.at(0x000600).words({0x4E73});
  p.at(kTableAddress);
  for (const auto& [reg, value] : tone) p.words({reg, value});
  return p;
}

// A 512 KB sample ROM whose phrase 1 entry sits at `table` + 8 and plays a
// rising and falling ADPCM pattern from `table` + 400h for 3C00h bytes.
inline std::vector<uint8_t> SampleRom(uint32_t table) {
  std::vector<uint8_t> rom(0x80000, 0x80);
  std::fill(rom.begin(), rom.begin() + 0x400, 0x00);
  const uint32_t start = 0x400, end = 0x3FFF;  // relative to the bank
  const uint8_t entry[6] = {0, uint8_t(start >> 8), uint8_t(start), 0, uint8_t(end >> 8), uint8_t(end)};
  for (int i = 0; i < 6; ++i) rom[table + 8 + i] = entry[i];
  for (uint32_t i = table + start; i <= table + end; ++i) rom[i] = ((i - start) & 4) ? 0xBB : 0x33;
  return rom;
}

// The archive's members: the halves of `program` (`half` bytes each) and
// two sample ROMs whose phrase table sits at `table`.
inline std::vector<mirl_test::Member> Members(const Image& program, size_t half, uint32_t table = 0) {
  return {{"even.bin", program.Half(true, half)},
          {"odd.bin", program.Half(false, half)},
          {"pcm1.bin", SampleRom(table)},
          {"pcm2.bin", SampleRom(table)}};
}

// The file items: even bytes at offset 0, odd bytes at `half`.
inline std::vector<boardtest::Rom> Items(size_t half) {
  return {{"code", "even.bin", 0},
          {"code", "odd.bin", static_cast<int32_t>(half)},
          {"pcm1", "pcm1.bin", 0},
          {"pcm2", "pcm2.bin", 0}};
}

}  // namespace jalecotest
