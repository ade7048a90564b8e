// The FM-7 players' programs, shared by their tests and the family tone
// table: hand-assembled 6809 code at 1000h that keys a tone on the OPN or
// the PSG through the machine's command and data ports.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/fm7/m6809_asm.h"

namespace fm7test {

// The OPN sine of these programs: block 5, F-number 1000.
inline constexpr int kBlock = 5, kFnum = 1000;
// The machine's clock, which the OPN and the PSG run at.
inline constexpr double kClock = 1228800.0;

// The FM77AV program at 1000h (init_pc): keys the OPN sine through 0xFD15 /
// 0xFD16 from the list at 1100h, then polls the command at 0xFD58.
inline std::vector<uint8_t> Fm77avProgram() {
  Asm a;
  a.org(0x1000).orcc(0x50).lds(0x0F00).ldx(0x1100);
  WriteListThroughPorts(a, "idle");
  a.label("idle").lda_ext(0xFD58).bra("idle");
  const std::vector<uint8_t> list = Pairs(OpnSine(kBlock, kFnum));
  a.org(0x1100);
  for (uint8_t b : list) a.emit({b});
  return a.Build(0x1000, 0x1200);
}
// Its pitch: the FM77AV's Open selects the OPN's half prescaler, FM divider
// 36.
inline double Fm77avHz() { return OpnHz(kBlock, kFnum, kClock, 36.0); }

// The FM-7 program at 1000h: a PSG square on channel A (period 100h)
// through 0xFD0D / 0xFD0E, then the idle poll. kClock / (16 x 256) = 300 Hz.
inline std::vector<uint8_t> Fm7PsgProgram() {
  Asm a;
  a.org(0x1000).orcc(0x50).lds(0x0F00).ldx(0x1100);
  WriteListThroughPorts(a, "idle", 0xFD0D, 0xFD0E);
  a.label("idle").lda_ext(0xFD58).bra("idle");
  a.org(0x1100).emit({0x00, 0x00, 0x01, 0x01, 0x07, 0x3E, 0x08, 0x0F, 0xFF});
  return a.Build(0x1000, 0x1200);
}
inline constexpr double kPsgHz = kClock / (16.0 * 256.0);

// The Falcom program at 1000h, started through the reset vector: it waits
// for a request at 0xFD80 (ending each slice at 0xFD81), reads the part
// (0 is the stop), has the song copied to 4000h through 0xFD84 with Y, and
// writes its (register, value) list to the OPN, or with `psg` to the PSG
// (0xFD0D / 0xFD0E) of the forms that have no OPN. The stop list keys off.
inline Asm FalcomProgram(bool psg = false) {
  const uint16_t command = psg ? 0xFD0D : 0xFD15, data = psg ? 0xFD0E : 0xFD16;
  Asm a;
  a.org(0x1000).orcc(0x50).lds(0x0F00);
  a.label("wait").sta(0xFD81).lda_ext(0xFD80).beq("wait");
  a.lda_ext(0xFD82).beq("stop");
  a.ldy(0x4000).sta(0xFD84).ldx(0x4000);
  WriteListThroughPorts(a, "wait", command, data);
  a.label("stop").ldx(0x1100).bra("list");
  if (psg)
    a.org(0x1100).emit({0x08, 0x00, 0xFF});
  else
    a.org(0x1100).emit({0x28, 0x00, 0xFF});
  a.word(0xFFFE, 0x1000);
  return a;
}
// Its song: the OPN sine as (register, value) pairs. The Falcom forms keep
// the OPN's full prescaler, FM divider 72.
inline std::vector<uint8_t> FalcomSong() { return Pairs(OpnSine(kBlock, kFnum)); }
inline double FalcomHz() { return OpnHz(kBlock, kFnum, kClock, 72.0); }
// The PSG forms' song: the square of Fm7PsgProgram, at kPsgHz.
inline std::vector<uint8_t> FalcomPsgSong() { return Pairs({{0x00, 0x00}, {0x01, 0x01}, {0x07, 0x3E}, {0x08, 0x0F}}); }

}  // namespace fm7test
