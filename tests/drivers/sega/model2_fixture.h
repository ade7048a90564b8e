// The Model 2 sound program of the board's tests, in the two halves and the byte order of the board's ROMs.
#pragma once

#include <cstdint>
#include <vector>

#include <utility>
#include "drivers/sega/sega_model2_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/ym3438_tone.h"

namespace model2test {

inline constexpr int kToneCode = 0x10;  // queues 00 10: the second byte keys the tone
inline constexpr uint32_t kLog = 0x100;     // work RAM: every byte the handler read
inline constexpr uint32_t kMarker = 0x010;  // work RAM: set by the routine in the second half
inline constexpr uint32_t kIdle = 0x410;
inline constexpr uint32_t kCommand = 0xC20001;

inline boardtest::Image& YmWrite(boardtest::Image& p, uint8_t reg, uint8_t value) {
  p.words({0x13FC, reg}).long_be(0xD00001);  // MOVE.B #reg,(D00001h).L
  return p.words({0x13FC, value}).long_be(0xD00003);
}

// The sound program as the 68000 sees it (0x000000-0x01FFFF):
//   400  A5 = log, JSR 80000h (marks the second half), unmask, idle loop
//   500  level 2: D0 = (C20001h), appended to the log; 10h keys the tone on
//        (600), 00h keys it off (800)
inline boardtest::Image FirstHalf() {
  boardtest::Image p(0x1000);
  p.at(0x000).long_be(0x00F10000).long_be(0x400);
  p.at(0x068).long_be(0x500);
  p.at(0x400).words({0x4BF9}).long_be(0xF00000 + kLog).words({0x4EB9}).long_be(0x080000);
  p.words({0x46FC, 0x2000, 0x60FE});
  p.at(0x500).words({0x1039}).long_be(kCommand).words({0x1AC0});
  p.words({0x0C00, uint16_t(kToneCode), 0x6606, 0x4EB9}).long_be(0x600);
  p.words({0x4A00, 0x6606, 0x4EB9}).long_be(0x800).words({0x4E73});
  p.at(0x600);
  for (const auto& [reg, value] : segatest::Ym3438ToneWrites()) YmWrite(p, reg, value);
  p.words({0x4E75});
  p.at(0x800);
  YmWrite(p, 0x28, 0x00).words({0x4E75});
  return p;
}

// 0x080000: MOVE.B #5Ah,(F00010h).L / RTS.
inline boardtest::Image SecondHalf() {
  boardtest::Image p(0x10);
  p.words({0x13FC, 0x005A}).long_be(0xF00000 + kMarker).words({0x4E75});
  return p;
}

// As the board's ROMs hold it: each word low byte first.
inline std::vector<uint8_t> Stored(const boardtest::Image& p) {
  std::vector<uint8_t> out = p.bytes;
  for (size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

inline std::vector<boardtest::Member> ProgramMembers() {
  return {{"lo.bin", Stored(FirstHalf())}, {"hi.bin", Stored(SecondHalf())}};
}
inline std::vector<boardtest::Rom> ProgramRoms() { return {{"code", "lo.bin", 0}, {"code", "hi.bin", 0x20000}}; }

}  // namespace model2test
