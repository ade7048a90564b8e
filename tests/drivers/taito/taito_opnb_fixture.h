// Sound programs for the Taito YM2610 mailbox boards (the YM2610 at
// E000h-E003h, the mailbox at E200h/E201h, RAM from C000h on every board):
//
// NmiProgram: everything happens in the NMI handler, which selects slot 0,
// reads both nibbles, keeps the code at C000h and counts itself at C001h;
// 10h keys an FM tone, 20h the tone with an ADPCM-A and an ADPCM-B sine, 00h
// keys everything off.
//
//   0000  F3 31 00 D0 ED 56 76 18 FD   DI / LD SP,D000h / IM 1 / HALT / JR $-3
//   0066  F5 C5 E5                     PUSH AF / PUSH BC / PUSH HL
//   0069  AF 32 00 E2                  XOR A / LD (E200h),A    slot 0
//   006D  3A 01 E2 47 3A 01 E2         low nibble to B, high nibble to A
//   0074  07 07 07 07 B0               RLCA x4 / OR B          the code
//   0079  32 00 C0 21 01 C0 34         LD (C000h),A / INC (C001h)
//   0080  FE 10 CC 00 02               CP 10h / CALL Z,0200h   the tone
//   0085  FE 20 CC 00 05               CP 20h / CALL Z,0500h   tone and samples
//   008A  B7 CC 00 06                  OR A / CALL Z,0600h     key off
//   008E  E1 C1 F1 ED 45               POP HL / POP BC / POP AF / RETN
//
// PollingProgram: no interrupt; it loops on the status (control 4) and,
// when slot 0 holds data, logs the values of slot 0 and slot 1 as pairs from
// C100h upward (HL the next free byte). Its NMI handler only returns.
//
// Each 16 KB page of the 128 KB images carries a marker byte B0h + page at
// 3FF0h.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"

namespace taitotest {

constexpr uint8_t kToneCode = 0x10;
constexpr uint8_t kAllCode = 0x20;
constexpr uint16_t kCodeByte = 0xC000;
constexpr uint16_t kNmiCount = 0xC001;
constexpr uint16_t kLog = 0xC100;

inline void MarkPages(boardtest::Image& p) {
  for (int page = 0; page < 8; ++page) p.at(page * 0x4000 + 0x3FF0).emit({uint8_t(0xB0 + page)});
}

inline std::vector<uint8_t> NmiProgram() {
  using boardtest::Z80WritesStore;
  boardtest::Image p(0x20000);
  p.emit({0xF3, 0x31, 0x00, 0xD0, 0xED, 0x56, 0x76, 0x18, 0xFD});
  p.at(0x0066).emit({0xF5, 0xC5, 0xE5, 0xAF, 0x32, 0x00, 0xE2, 0x3A, 0x01, 0xE2, 0x47, 0x3A, 0x01, 0xE2,
                     0x07, 0x07, 0x07, 0x07, 0xB0, 0x32, 0x00, 0xC0, 0x21, 0x01, 0xC0, 0x34,
                     0xFE, kToneCode, 0xCC, 0x00, 0x02, 0xFE, kAllCode, 0xCC, 0x00, 0x05,
                     0xB7, 0xCC, 0x00, 0x06, 0xE1, 0xC1, 0xF1, 0xED, 0x45});
  p.at(0x0200).emit({0xF5}).emit(Z80WritesStore(neogeotest::FmToneWrites(), 0xE000, 0xE001)).emit({0xF1, 0xC9});
  p.at(0x0400)
      .emit({0xF5})
      .emit(Z80WritesStore(neogeotest::AdpcmAKeyWrites(), 0xE002, 0xE003))
      .emit(Z80WritesStore(neogeotest::AdpcmBKeyWrites(), 0xE000, 0xE001))
      .emit({0xF1, 0xC9});
  p.at(0x0500).emit({0xCD, 0x00, 0x02, 0xCD, 0x00, 0x04, 0xC9});
  p.at(0x0600)
      .emit({0xF5})
      .emit(Z80WritesStore({{0x28, 0x01}, {0x10, 0x01}}, 0xE000, 0xE001))
      .emit(Z80WritesStore({{0x00, 0x81}}, 0xE002, 0xE003))
      .emit({0xF1, 0xC9});
  MarkPages(p);
  return p.bytes;
}

inline std::vector<uint8_t> PollingProgram() {
  boardtest::Image p(0x20000);
  p.emit({0xF3, 0x31, 0x00, 0xD0, 0x21, 0x00, 0xC1});  // DI / LD SP,D000h / LD HL,C100h
  // 0007: select the status, wait for slot 0.
  p.emit({0x3E, 0x04, 0x32, 0x00, 0xE2, 0x3A, 0x01, 0xE2, 0xE6, 0x01, 0x28, 0xF4});
  // 0013: slot 0, then slot 1, each logged.
  p.emit({0xAF, 0x32, 0x00, 0xE2, 0xCD, 0x40, 0x00, 0x77, 0x23});
  p.emit({0x3E, 0x02, 0x32, 0x00, 0xE2, 0xCD, 0x40, 0x00, 0x77, 0x23, 0x18, 0xDF});
  // 0040: the selected slot's byte, low nibble first.
  p.at(0x0040).emit({0x3A, 0x01, 0xE2, 0x47, 0x3A, 0x01, 0xE2, 0x07, 0x07, 0x07, 0x07, 0xB0, 0xC9});
  p.at(0x0066).emit({0xED, 0x45});
  MarkPages(p);
  return p.bytes;
}

}  // namespace taitotest
