// A synthetic Hyper Duel main program: the song table at 3E0000h and, from
// 3E0060h, the sound program the board uploads. The sound program keys the
// YM2151 tone at 400001h/400003h and loops:
//   vectors  SSP 3F00h, PC 0100h
//   0100     MOVE.B #register,$400001 / MOVE.B #value,$400003 (each write)
//   ....     BRA.S *
// Table: Q = 10h, P = 30h, the song pointer's low word 1234h, bytes ABh CDh
// at +0Ah; song 5 is a 100h-byte block at 3FF000h, song 6 one of F000h
// bytes at 3F0000h, song 7 points past the main area.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace hyperdueltest {

constexpr uint32_t kTable = 0x3E0000;
constexpr uint32_t kProgram = 0x3E0060;
constexpr uint32_t kMainSize = 0x400000;
constexpr uint32_t kSliceBase = 0x3E0000;  // the part of the main area the files cover

inline void PutBe(std::vector<uint8_t>& m, uint32_t at, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) m.at(at + i) = uint8_t(v);
}

// The main area from 3E0000h to its end.
inline std::vector<uint8_t> MainSlice() {
  std::vector<uint8_t> m(kMainSize, 0);
  PutBe(m, kTable + 4, 0x10, 2);
  PutBe(m, kTable + 6, 0x30, 2);
  PutBe(m, kTable + 8, 0x1234, 2);
  PutBe(m, kTable + 0x0A, 0xABCD, 2);
  PutBe(m, kTable + 4 * (5 + 3), 0x1F000, 4);
  PutBe(m, kTable + 4 * (6 + 3), 0x10000, 4);
  PutBe(m, kTable + 4 * (7 + 3), 0x100000, 4);
  const std::vector<uint8_t> long_block = boardtest::Pattern(0xF000, 3);
  std::copy(long_block.begin(), long_block.end(), m.begin() + 0x3F0000);
  PutBe(m, 0x3F0000 + 10, 0xF000, 2);
  const std::vector<uint8_t> block = boardtest::Pattern(0x100, 1);
  std::copy(block.begin(), block.end(), m.begin() + 0x3FF000);
  PutBe(m, 0x3FF000 + 10, 0x100, 2);
  // The sound program, as the sound 68000 sees it.
  boardtest::Image s(0x1000);
  s.long_be(0x3F00).long_be(0x0100);
  s.at(0x0100);
  for (const auto& [reg, value] : boardtest::OpmToneWrites()) {
    s.words({0x13FC, reg}).long_be(0x400001);
    s.words({0x13FC, value}).long_be(0x400003);
  }
  s.words({0x60FE});
  std::copy(s.bytes.begin(), s.bytes.end(), m.begin() + kProgram);
  return std::vector<uint8_t>(m.begin() + kSliceBase, m.end());
}

// The four ROMs that interleave 16-bit pairs into 64-bit words: ROM f
// holds pairs 2f, 2f + 1 of every eight bytes; it loads at 3E0000h + 2f.
inline std::vector<std::vector<uint8_t>> SplitRoms(const std::vector<uint8_t>& slice) {
  std::vector<std::vector<uint8_t>> roms(4);
  for (size_t at = 0; at + 8 <= slice.size(); at += 8)
    for (int f = 0; f < 4; ++f) roms[f].insert(roms[f].end(), {slice[at + 2 * f], slice[at + 2 * f + 1]});
  return roms;
}

}  // namespace hyperdueltest
