// A synthetic sound program for the Sega Model 2A and Model 3 boards, as
// their ROMs are stored (the bytes of each 16-bit word exchanged). Its
// vectors lead from the sound RAM into the ROM at 0x600000. It writes a
// 32-sample 16-bit square wave (half full scale unless told otherwise) into
// SCSP #0's sound RAM at 0x10000, sets up
// slot 0 on it (forward loop, octave -1, frequency number 0x200), then polls
// the MIDI input: every byte that arrives is logged from 0x20000 on, 0xFF
// keys the slot off and any other byte keys it on. The timer variant also
// counts level-1 and level-2 interrupts at 0x30000 and 0x30002.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/sharp/x68k_fixture.h"

namespace scsptest_board {

inline constexpr uint32_t kRomBase = 0x600000;
inline constexpr int32_t kRomOffset = 0x80000;  // where the "code" item goes
inline constexpr uint32_t kSample = 0x10000;
inline constexpr uint32_t kLog = 0x20000;
inline constexpr uint32_t kLevel1Count = 0x30000, kLevel2Count = 0x30002;
inline constexpr int kSampleLength = 32;
inline constexpr int kOctave = -1;
inline constexpr int kFrequencyNumber = 0x200;

// The SCSP's pitch rule: 44,100 samples a second x 2^octave x (1 + FNS/1024).
inline double ToneHz() {
  const double step = (1.0 + kFrequencyNumber / 1024.0) * (kOctave < 0 ? 1.0 / (1 << -kOctave) : (1 << kOctave));
  return 44100.0 * step / kSampleLength;
}

inline std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

// MOVE.W #value,(address).L
inline void RegisterWord(x68ktest::Asm& a, uint32_t address, uint16_t value) { a.w({0x33FC, value}).l(address); }

// `level`: the square's high half (the low half is its negative).
inline std::vector<uint8_t> Program(bool count_timers = false, uint16_t level = 0x4000) {
  x68ktest::Asm a(0x400);
  a.org(0).l(0x0007FF00).l(kRomBase + 0x100);
  a.org(0x100);
  if (count_timers) {
    a.w({0x21FC}).l(kRomBase + 0x300).w({0x0064});  // MOVE.L #level1,(64h).W
    a.w({0x21FC}).l(kRomBase + 0x310).w({0x0068});  // MOVE.L #level2,(68h).W
    a.w({0x46FC, 0x2000});                          // MOVE #2000h,SR
  }
  a.w({0x41F9}).l(kSample);  // LEA sample,A0
  for (uint16_t half : {level, uint16_t(-level)}) {
    a.w({0x323C, kSampleLength / 2 - 1});  // MOVE.W #15,D1
    a.w({0x30FC, half, 0x51C9, 0xFFFA});   // MOVE.W #half,(A0)+ / DBRA D1,*-4
  }
  RegisterWord(a, 0x100002, 0x0000);  // start address low (bits 16-19 in the key word)
  RegisterWord(a, 0x100004, 0);       // loop start
  RegisterWord(a, 0x100006, kSampleLength);
  RegisterWord(a, 0x100008, 0x001F);  // attack rate 31
  RegisterWord(a, 0x10000A, 0x3C1F);  // no key rate scaling, release rate 31
  RegisterWord(a, 0x10000C, 0x0000);  // total level 0
  RegisterWord(a, 0x100010, uint16_t(((kOctave & 15) << 11) | kFrequencyNumber));
  RegisterWord(a, 0x100016, 0xE000);  // direct send 7, centre
  a.w({0x45F9}).l(kLog);              // LEA log,A2
  a.label("poll").w({0x1039}).l(0x100405);  // MOVE.B (MIDI in).L,D0
  a.branch(0x6700, "poll");
  a.w({0x14C0, 0x0C00, 0x00FF});  // MOVE.B D0,(A2)+ / CMPI.B #FFh,D0
  a.branch(0x6700, "off");
  RegisterWord(a, 0x100000, 0x1821);  // key on and execute, forward loop, start 0x1xxxx
  a.branch(0x6000, "poll");
  a.label("off");
  RegisterWord(a, 0x100000, 0x1021);  // key off and execute
  a.branch(0x6000, "poll");
  a.org(0x300).count(kLevel1Count).w({0x4E73});
  a.org(0x310).count(kLevel2Count).w({0x4E73});
  return SwapWords(a.Build());
}

}  // namespace scsptest_board
