// A synthetic "aburner" cartridge for the two-processor Mega Drive driver,
// hand-assembled here: its reset code takes the Z80 bus, copies a Z80
// program into Z80 RAM, resets and releases the Z80 and enters its main loop
// at 0x005CC2 with interrupts masked (the title's patch replaces it by the
// idle loop). TRAP #0 stores D0's low byte in the Z80 RAM mailbox 0x1F00.
// The Z80 program polls the mailbox: code 1 keys a SEGA PSG tone on channel
// 0 through 0x7F11, any other code silences it.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace mdtest {

constexpr uint16_t kTonePeriod = 254;  // 3,579,545 / (32 x 254) = 440.4 Hz
constexpr double kPsgClock = 3579545.0;
inline double ToneHz() { return kPsgClock / (32.0 * kTonePeriod); }
constexpr uint16_t kMailbox = 0x1F00;  // Z80 RAM byte the TRAP #0 handler writes

// The Z80 program.
inline std::vector<uint8_t> Z80Program() {
  const uint8_t lo = uint8_t(0x80 | (kTonePeriod & 0x0F)), hi = uint8_t(kTonePeriod >> 4);
  boardtest::Image z(0x80);
  z.emit({0xF3, 0x31, 0xF0, 0x1F});  // DI / LD SP,1FF0h
  z.emit({0x06, 0x00});              // LD B,0
  // 0006: LD A,(mailbox) / CP B / JR Z,0006 / LD B,A / CP 1 / JR NZ,silence
  z.emit({0x3A, uint8_t(kMailbox), uint8_t(kMailbox >> 8), 0xB8, 0x28, 0xFA, 0x47, 0xFE, 0x01, 0x20, 0x11});
  // 0011: three PSG writes (period low, period high, volume 0) / JR 0006
  for (uint8_t v : {lo, hi, uint8_t(0x90)}) z.emit({0x3E, v, 0x32, 0x11, 0x7F});
  z.emit({0x18, 0xE4});
  // 0022: silence: volume 15 / JR 0006
  z.emit({0x3E, 0x9F, 0x32, 0x11, 0x7F, 0x18, 0xDD});
  return z.bytes;
}

// The cartridge, with `z80` (by default the PSG program) as its Z80 program.
inline std::vector<uint8_t> AburnerCartridge(size_t size = 0x100000, const std::vector<uint8_t>& z80 = Z80Program()) {
  boardtest::Image p(size);
  p.at(0x000000).long_be(0x00FFFE00);  // supervisor stack in work RAM
  p.at(0x000004).long_be(0x00000200);  // reset
  p.at(0x000070).long_be(0x00000500);  // level 4 (the frame interrupt): RTE
  p.at(0x000078).long_be(0x00000500);
  p.at(0x000080).long_be(0x00000400);  // TRAP #0
  p.at(0x000200).words({
      0x33FC, 0x0100, 0x00A1, 0x1100,  // MOVE.W #$0100,$A11100 (take the bus)
      0x41F9, 0x0000, 0x1000,          // LEA $1000,A0
      0x43F9, 0x00A0, 0x0000,          // LEA $A00000,A1
      0x323C, uint16_t(z80.size() - 1),  // MOVE.W #n-1,D1
      0x12D8,                          // MOVE.B (A0)+,(A1)+
      0x51C9, 0xFFFC,                  // DBF D1,copy
      0x33FC, 0x0000, 0x00A1, 0x1200,  // MOVE.W #0,$A11200 (reset the Z80)
      0x33FC, 0x0000, 0x00A1, 0x1100,  // MOVE.W #0,$A11100 (release the bus)
      0x4EF9, 0x0000, 0x5CC2,          // JMP $5CC2
  });
  p.at(0x000400).words({0x13C0, 0x00A0, kMailbox, 0x4E73});  // MOVE.B D0,$A01F00 / RTE
  p.at(0x000500).words({0x4E73});
  p.at(0x001000).emit(z80);
  p.at(0x005CC2).words({0x46FC, 0x2700, 0x60FE});  // the game's loop: masked, forever
  return p.bytes;
}

}  // namespace mdtest
