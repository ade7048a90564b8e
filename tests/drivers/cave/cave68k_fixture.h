// The CAVE 68000 boards' synthetic games, shared by the board test and the
// family tone table: each board's command loop and routines at the game's
// own addresses, and on dfeveron a tone on voice 0 of the YMZ280B.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace cave68ktest {

using boardtest::Image;

// What each board's command loop calls, and what the routines receive.
struct Board {
  const char* name;
  uint32_t ram, chip, cause;
  uint32_t first, second;  // the routines the loop calls
  uint32_t first_d0;       // D0 of the first routine when not the code (~0: the code)
  uint32_t mark_or, mark_add;
  int line;
};
constexpr uint32_t kCode = ~0u;
const Board kBoards[] = {
    {"dfeveron", 0x100000, 0x300000, 0x800000, 0x7AE76, 0x7A8DA, kCode, 0x80000000, 0, 1},
    {"ddonpach", 0x100000, 0x300000, 0x800000, 0x6D400, 0x6D49C, kCode, 0, 0, 1},
    {"guwange", 0x200000, 0x800000, 0x300000, 0x92294, 0x92136, kCode, 0x80000000, 0, 1},
    {"esprade", 0x100000, 0x300000, 0x800000, 0x65408, 0x64EBE, kCode, 0x1000, 0, 1},
    {"uopoko", 0x100000, 0x300000, 0x600000, 0x7B56, 0x79F0, kCode, 0x1000, 0x80000500, 1},
    {"gaia", 0x100000, 0x300000, 0x800000, 0x29CE, 0x2A1A, kCode, 0x80000000, 0, 1},
    {"korokoro", 0x300000, 0x240000, 0x1C0000, 0x4D4A, 0x4D4A, 0x2E, 0x80000000, 0, 2},
    {"crusherm", 0x340000, 0x240000, 0x300000, 0x4B1C, 0x4B1C, 0, 0x80000000, 0, 2},
};
constexpr uint32_t kDdonpachFlag2Routine = 0x6D194;
constexpr uint32_t kGaiaInit = 0x292C;

// Work RAM layout of the fixture: the log pointer, the frame counts of
// levels 1 and 2, the cause value the frame handler read, the log.
constexpr uint32_t kLogPointer = 0x0;
constexpr uint32_t kLevel1Count = 0x4;
constexpr uint32_t kLevel2Count = 0x6;
constexpr uint32_t kCauseSeen = 0x8;
constexpr uint32_t kLog = 0x100;

constexpr uint32_t kStub = 0xF000;
constexpr uint32_t kLevel1 = 0xF100;
constexpr uint32_t kLevel2 = 0xF140;
constexpr uint32_t kLogger = 0xF200;

// The 68000 words of a YMZ280B register write through the chip window:
// MOVE.B #reg,chip+1 / MOVE.B #value,chip+3.
inline void ChipWrite(Image& p, uint32_t chip, uint8_t reg, uint8_t value) {
  p.words({0x13FC, reg}).long_be(chip + 1);
  p.words({0x13FC, value}).long_be(chip + 3);
}

// Voice 0 keyed on the looping square of the sample file.
inline void KeyVoice(Image& p, uint32_t chip) {
  for (const auto& [reg, value] : boardtest::Ymz280bToneWrites()) ChipWrite(p, chip, reg, value);
}

// A synthetic game for a board, built high byte first:
//   vectors: SSP RAM+8000h, PC the stub; levels 1 and 2 to handlers that
//     count frames (RAM+4, RAM+6), read the cause register at offset 0
//     into RAM+8 and acknowledge at offset 4
//   stub: the log pointer at RAM+100h, then JMP to the command loop
//   each routine: MOVE.W #id,D7 / JMP logger; the logger appends id and
//     D0.L to the log and writes D0's low byte to chip register 84h
// With `tone` (dfeveron), the second routine keys voice 0 instead and the
// first one keys it off for 0FFFFh.
inline Image Game(const Board& b, uint32_t loop, bool tone = false) {
  Image p(0x100000);
  p.at(0).long_be(b.ram + 0x8000).long_be(kStub);
  p.at(0x64).long_be(kLevel1).long_be(kLevel2);
  p.at(kStub).words({0x23FC}).long_be(b.ram + kLog).long_be(b.ram + kLogPointer);
  p.words({0x7000, 0x4EF9}).long_be(loop);  // MOVEQ #0,D0 / JMP loop
  for (auto [at, count] : {std::pair{kLevel1, kLevel1Count}, std::pair{kLevel2, kLevel2Count}}) {
    p.at(at).words({0x5279}).long_be(b.ram + count);
    p.words({0x33F9}).long_be(b.cause).long_be(b.ram + kCauseSeen);
    p.words({0x4A79}).long_be(b.cause + 4);
    p.words({0x4E73});
  }
  p.at(kLogger).words({0x2079}).long_be(b.ram + kLogPointer);  // MOVEA.L ptr,A0
  p.words({0x30C7, 0x20C0});                                   // MOVE.W D7,(A0)+ / MOVE.L D0,(A0)+
  p.words({0x23C8}).long_be(b.ram + kLogPointer);              // MOVE.L A0,ptr
  p.words({0x13FC, 0x84}).long_be(b.chip + 1);  // MOVE.B #84h,chip+1
  p.words({0x13C0}).long_be(b.chip + 3);        // MOVE.B D0,chip+3
  p.words({0x4E75});
  auto routine = [&](uint32_t at, uint16_t id) { p.at(at).words({0x3E3C, id, 0x4EF9}).long_be(kLogger); };
  routine(b.first, 1);
  if (b.second != b.first) routine(b.second, 2);
  routine(kDdonpachFlag2Routine, 3);
  routine(kGaiaInit, 4);
  p.at(0x29CA).words({0xFFFF});  // the loop makes this an RTS
  if (tone) {
    p.at(b.second);
    KeyVoice(p, b.chip);
    p.words({0x4E75});
    p.at(b.first).words({0x0C40, 0xFFFF, 0x6610});  // CMPI.W #0FFFFh,D0 / BNE.S rts
    ChipWrite(p, b.chip, 0x01, 0x00);
    p.words({0x4E75});
  }
  return p;
}

inline constexpr double kSquareHz = boardtest::kYmz280bSquareHz;
inline std::vector<uint8_t> SquarePcm() { return boardtest::Ymz280bSquarePcm(); }

// The code files of a board: two byte-wide halves, or one word-swapped
// 512 KB image.
inline std::vector<mirl_test::Member> Files(const Board& b, const Image& p, std::vector<boardtest::Rom>& roms) {
  if (b.line == 2) {
    std::vector<uint8_t> image(p.bytes.begin(), p.bytes.begin() + 0x80000);
    for (size_t i = 0; i < image.size(); i += 2) std::swap(image[i], image[i + 1]);
    roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}};
    return {{"prog.bin", image}, {"pcm.bin", SquarePcm()}};
  }
  roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "pcm.bin"}};
  return {{"even.bin", p.Half(true, 0x80000)}, {"odd.bin", p.Half(false, 0x80000)}, {"pcm.bin", SquarePcm()}};
}

inline uint32_t LoopAddress(const std::string& name) {
  static const std::pair<const char*, uint32_t> kLoops[] = {
      {"dfeveron", 0x8CBC}, {"ddonpach", 0x5300}, {"guwange", 0x6CD4}, {"esprade", 0x5958},
      {"uopoko", 0x05C2},   {"gaia", 0x03BC},     {"korokoro", 0x0B58}, {"crusherm", 0x0D3E}};
  for (const auto& [n, a] : kLoops)
    if (name == n) return a;
  return 0;
}

}  // namespace cave68ktest
