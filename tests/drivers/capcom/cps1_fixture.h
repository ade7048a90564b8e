// A made-up CPS-1 title: a tiny Z80 sound program, a phrase ROM for the
// MSM6295, both packed into a zip, and the title entry that names them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"

namespace cps1test {

// The sound program. YM2151 writes go through a subroutine at 0x0100 that
// takes the register in B and the value in C.
//
//   0000  F3          DI
//   0001  31 00 F0    LD SP,0F000h
//   0004  ED 56       IM 1
//   0006  ...         timer A = 0x200: 64 * (1024 - 512) / 3579545 Hz = 9.15 ms
//                     reg 10h = 80h (TA high 8 bits), reg 11h = 00h (low 2 bits)
//                     reg 14h = 15h (load A, IRQ A enabled, reset flag A)
//   0018  FB          EI
//   0019  76          HALT
//   001A  18 FD       JR 0019h
//
//   0038  F5 C5       PUSH AF / PUSH BC          (IM 1 interrupt)
//   003A  ...         reg 14h = 15h: reset flag A, which releases the IRQ
//   0040  3A 08 F0    LD A,(0F008h)              sound code latch
//   0043  FE 10       CP 10h
//   0045  CC 00 02    CALL Z,0200h               tone
//   0048  FE 11       CP 11h
//   004A  CC 00 03    CALL Z,0300h               phrase
//   004D  FE F0       CP 0F0h
//   004F  CC 00 04    CALL Z,0400h               silence
//   0052  C1 F1       POP BC / POP AF
//   0054  FB          EI
//   0055  ED 4D       RETI
//
//   0100  78 32 00 F0 79 32 01 F0 C9   LD A,B / LD (0F000h),A / LD A,C / LD (0F001h),A / RET
//
//   0200  tone: channel 0, algorithm 7 (every operator a carrier), only C2
//         sounding: C2 MUL 1, TL 0, AR 31, D1L 0, RR 15; the others TL 127
//         and AR 0; KC 4Ah (A4, 440 Hz at 3.579545 MHz); key on.
//   0300  phrase: 0F002h = 81h (phrase 1), then 10h (voice 0, no attenuation)
//   0400  silence: key off channel 0; 0F002h = 78h (stop voices 0-3)
// Each routine keeps A (PUSH AF / POP AF) so that the next CP still sees
// the code.
inline constexpr double kToneHz = 440.0;
inline constexpr double kTimerASeconds = 64.0 * (1024 - 512) / 3579545.0;

inline std::vector<uint8_t> SoundProgram() {
  std::vector<uint8_t> p(0x10000, 0x00);
  size_t pc = 0;
  auto emit = [&](std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) p[pc++] = b;
  };
  // LD BC,(reg << 8 | value); CALL 0100h
  auto opm = [&](uint8_t reg, uint8_t value) { emit({0x01, value, reg, 0xCD, 0x00, 0x01}); };

  pc = 0x0000;
  emit({0xF3, 0x31, 0x00, 0xF0, 0xED, 0x56});
  opm(0x10, 0x80);
  opm(0x11, 0x00);
  opm(0x14, 0x15);
  emit({0xFB, 0x76, 0x18, 0xFD});

  pc = 0x0038;
  emit({0xF5, 0xC5});
  opm(0x14, 0x15);
  emit({0x3A, 0x08, 0xF0, 0xFE, 0x10, 0xCC, 0x00, 0x02, 0xFE, 0x11, 0xCC, 0x00, 0x03,
        0xFE, 0xF0, 0xCC, 0x00, 0x04, 0xC1, 0xF1, 0xFB, 0xED, 0x4D});

  pc = 0x0100;
  emit({0x78, 0x32, 0x00, 0xF0, 0x79, 0x32, 0x01, 0xF0, 0xC9});

  pc = 0x0200;
  emit({0xF5});
  opm(0x20, 0xC7);  // L and R on, feedback 0, connection 7
  opm(0x60, 0x7F);  // M1 TL
  opm(0x68, 0x7F);  // M2 TL
  opm(0x70, 0x7F);  // C1 TL
  opm(0x58, 0x01);  // C2 DT1 0, MUL 1
  opm(0x78, 0x00);  // C2 TL 0
  opm(0x98, 0x1F);  // C2 KS 0, AR 31
  opm(0xF8, 0x0F);  // C2 D1L 0, RR 15
  opm(0x28, 0x4A);  // KC: octave 4, note A
  opm(0x30, 0x00);  // KF 0
  opm(0x08, 0x78);  // key on M1, C1, M2, C2 of channel 0
  emit({0xF1, 0xC9});

  pc = 0x0300;
  emit({0xF5, 0x3E, 0x81, 0x32, 0x02, 0xF0, 0x3E, 0x10, 0x32, 0x02, 0xF0, 0xF1, 0xC9});

  pc = 0x0400;
  emit({0xF5});
  opm(0x08, 0x00);  // key off channel 0
  emit({0x3E, 0x78, 0x32, 0x02, 0xF0, 0xF1, 0xC9});
  return p;
}

// Phrase ROM: phrase 1 from 0x400 to 0x3FFF, ADPCM nibbles rising for 8
// samples and falling for 8 (a triangle of 7575 / 16 Hz).
inline std::vector<uint8_t> PhraseRom(size_t size = 0x4000) {
  std::vector<uint8_t> rom(size, 0x80);
  const uint32_t start = 0x400, end = static_cast<uint32_t>(size - 1);
  const uint8_t entry[6] = {uint8_t(start >> 16), uint8_t(start >> 8), uint8_t(start),
                            uint8_t(end >> 16),   uint8_t(end >> 8),   uint8_t(end)};
  for (int i = 0; i < 6; ++i) rom[8 + i] = entry[i];
  for (size_t i = start; i < size; ++i) rom[i] = ((i - start) & 4) ? 0xBB : 0x33;
  return rom;
}

using mirl_test::Member;
using mirl_test::WriteZip;

// The title entry: family "capcom", subtype "cps1", regions "code" and "pcm".
inline void FillEntry(ssDriverConfig& entry, const std::string& archive) {
  entry.name = "CPS-1 fixture";
  entry.driver = "capcom";
  entry.driverType = "cps1";
  entry.archive = archive;
  entry.roms = {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "phrases.bin"}};
  entry.AddTitle(0x10, "Tone");
  entry.AddTitle(0x11, "Phrase");
}

}  // namespace cps1test
