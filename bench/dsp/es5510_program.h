// Programs for the ES5510 benchmarks. LoadProgram: a full effects program
// of 159 instructions of multiply-accumulates, ALU operations on general and
// serial registers and delay-memory traffic over a 64 K-word ring, END in
// the last word. LoadMoves: 159 moves from general register to general
// register, the multiplier on constant 0 and every access a delay read, END
// in the last word.
#pragma once

#include <cstdint>

#include "dsp/es5510/es5510.h"

namespace es5510bench {

// 64 K words of delay ring, words 0-158 from `at` (with their offsets in
// the registers of the same numbers), END in word 159.
template <class Word>
void Load(ES5510& dsp, Word at) {
  using namespace es5510;
  dsp.Reset();
  dsp.WriteRegister(ES5510::kDil, 0x0F);
  dsp.WriteRegister(ES5510::kDlength, 0xFFFF0);
  for (int i = 0; i < 159; ++i) {
    dsp.WriteInstruction(uint32_t(i), at(i));
    dsp.GeneralRegisters[i] = uint32_t(i * 0x3F1) & 0xFFFF0;
  }
  dsp.WriteInstruction(159, word(255, 255, 255, 255, END));
}

inline void LoadProgram(ES5510& dsp) {
  using namespace es5510;
  Load(dsp, [](int i) {
    const uint8_t r = uint8_t(i % 64);
    const uint8_t ser = uint8_t(ES5510::kSer0R + i % 6);
    switch (i % 4) {
      case 0: return word(r, ser, uint8_t(r + 64), uint8_t(r + 64), ADD, 3, false, true, 0);
      case 1: return word(uint8_t(r + 1), r, ser, uint8_t(r + 128), SUB, 2, false, true, 1);
      case 2: return word(r, uint8_t(r + 2), ES5510::kMacH, uint8_t(r + 64), MOV, 9, false, false, 2);
      default: return word(uint8_t(r + 3), r, uint8_t(r + 1), ES5510::kSer0R + 6 + (i & 1), ASR, 5, true, true, 5);
    }
  });
  for (int r = 0; r < 64; ++r) dsp.GeneralRegisters[r] |= 0x100000;
}

inline void LoadMoves(ES5510& dsp) {
  using namespace es5510;
  Load(dsp, [](int i) {
    const uint8_t from = uint8_t(i % 96), to = uint8_t(96 + (i * 7) % 96);
    return word(ES5510::kZero, ES5510::kZero, from, to, MOV);
  });
}

}  // namespace es5510bench
