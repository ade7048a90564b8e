// A synthetic atehate program and PCM block: the routine the board's
// command routine calls at 0x060012 keys the first `voices` X1-010 voices on
// a square wave for any code but 0, and off for 0.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace setatest {

// Frequency register 8 at 16 MHz steps 15625 samples a second through a
// square wave of 32 samples.
constexpr uint16_t kFrequency = 8;
constexpr double kToneHz = kFrequency * 16000000.0 / 8192.0 / 32.0;
constexpr size_t kProgramSize = 0x70000;

// Reset into the start-up loop the driver patches in at 0x43C; the vertical
// blank (level 2) saves the registers and falls into the patched handler at
// 0x5B2, which calls the update routine at 0x60006.
inline boardtest::Image AtehateProgram(int voices = 1) {
  boardtest::Image p(kProgramSize);
  p.at(0x000000).long_be(0x00A00000).long_be(0x0000043C);
  p.at(0x000068).long_be(0x000005AE);
  p.at(0x0005AE).words({0x48E7, 0xFFFE});
  p.at(0x060006).words({0x4E75});
  auto reg = [](int voice, int r) { return uint16_t(0x0000 + 2 * (8 * voice + r)); };  // in the window at 0x100000
  p.at(0x060012).words({0x4A40, 0x6600, uint16_t(8 * voices + 2 + 2)});  // TST.W D0; BNE.W on
  for (int v = 0; v < voices; ++v) p.words({0x33FC, 0x0000, 0x0010, reg(v, 0)});  // key off
  p.words({0x4E75});
  for (int v = 0; v < voices; ++v) {
    p.words({0x33FC, 0x00FF, 0x0010, reg(v, 1)});  // volume 15/15
    p.words({0x33FC, kFrequency, 0x0010, reg(v, 2)});
    p.words({0x33FC, 0x0000, 0x0010, reg(v, 4)});  // start block 0
    p.words({0x33FC, 0x00F0, 0x0010, reg(v, 5)});  // end at block 16
    p.words({0x33FC, 0x0001, 0x0010, reg(v, 0)});  // key on
  }
  p.words({0x4E75});
  return p;
}

inline std::vector<uint8_t> SquarePcm() {
  std::vector<uint8_t> pcm(0x10000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = (i % 32) < 16 ? 0x64 : 0x9C;
  return pcm;
}

inline std::vector<boardtest::Member> AtehateMembers(int voices = 1) {
  const boardtest::Image p = AtehateProgram(voices);
  return {{"ate_even.bin", p.Half(true, kProgramSize / 2)},
          {"ate_odd.bin", p.Half(false, kProgramSize / 2)},
          {"ate_pcm.bin", SquarePcm()}};
}
inline const std::vector<boardtest::Rom>& AtehateRoms() {
  static const std::vector<boardtest::Rom> roms = {
      {"code", "ate_even.bin", 0}, {"code", "ate_odd.bin", 1}, {"pcm", "ate_pcm.bin", 0}};
  return roms;
}

}  // namespace setatest
