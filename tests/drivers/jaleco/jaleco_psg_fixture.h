// The Jaleco PSG board tests' programs, shared with the family tone table.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "drivers/jaleco/blueprint_driver.h"
#include "drivers/jaleco/cityconnection_driver.h"
#include "drivers/jaleco/fieldcombat_driver.h"
#include "drivers/jaleco/ginganin_driver.h"
#include "drivers/jaleco/jaleco_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace jalecopsgtest {

using boardtest::Image;

inline constexpr uint16_t kTonePeriod = 0x100;

// Blue Print's program in miniature: the NMI handler reads the code from
// PSG 1's port B, appends it to a log at 0x4100 (its end kept at 0x4200)
// and, for code 0x10, keys a tone on PSG 2.
inline std::vector<uint8_t> BluePrintProgram() {
  Image p(0x1000);
  // DI / LD SP,4300h / LD HL,4100h / LD (4200h),HL / JR $
  p.emit({0xF3, 0x31, 0x00, 0x43, 0x21, 0x00, 0x41, 0x22, 0x00, 0x42, 0x18, 0xFE});
  // 0066: PUSH AF / PUSH HL / LD A,0Fh / LD (6000h),A / LD A,(6002h) /
  // LD HL,(4200h) / LD (HL),A / INC HL / LD (4200h),HL
  p.at(0x0066).emit({0xF5, 0xE5, 0x3E, 0x0F, 0x32, 0x00, 0x60, 0x3A, 0x02, 0x60, 0x2A, 0x00, 0x42, 0x77, 0x23,
                     0x22, 0x00, 0x42});
  p.emit(boardtest::Z80IfA(0x10, boardtest::Z80WritesStore(boardtest::AyToneWrites(kTonePeriod), 0x8000, 0x8001)));
  p.emit({0xE1, 0xF1, 0xED, 0x45});  // POP HL / POP AF / RETN
  return p.bytes;
}

// Field Combat's: it counts its starts at 0x5000, polls 0x6000 and for
// code 0x10 keys a tone on the second YM2149 (register at 0xA003, data at
// 0xA002).
inline std::vector<uint8_t> FieldCombatProgram() {
  Image p(0x4000);
  // DI / LD SP,7F00h / LD A,(5000h) / INC A / LD (5000h),A
  p.emit({0xF3, 0x31, 0x00, 0x7F, 0x3A, 0x00, 0x50, 0x3C, 0x32, 0x00, 0x50});
  // 000B poll: LD A,(6000h) / CP 10h / JR NZ poll
  p.emit({0x3A, 0x00, 0x60, 0xFE, 0x10, 0x20, 0xF9});
  p.emit(boardtest::Z80WritesStore(boardtest::AyToneWrites(kTonePeriod), 0xA003, 0xA002));
  p.emit({0x18, 0xFE});
  return p.bytes;
}

// City Connection's, on the 6809: it copies the code's low byte (SSG port
// A, register 14) to 0x0100 and its high byte (port B) to 0x0101, and when
// the low byte is 0x10 keys a tone on the AY-3-8910 at 0x4000/0x4001 (and,
// with `fm`, the YM2203's FM tone at 0x6000/0x6001).
inline std::vector<uint8_t> CityConnectionProgram(bool fm = false) {
  Image p(0x10000);
  p.at(0x8000).emit({0x1A, 0x50, 0x10, 0xCE, 0x0F, 0x00});  // ORCC #$50 / LDS #$0F00
  const size_t loop = p.pc;
  // LDA #$0E / STA $6000 / LDA $6001 / STA $0100 / CMPA #$10 / BNE loop,
  // then the same for 0x0F into 0x0101
  p.emit({0x86, 0x0E, 0xB7, 0x60, 0x00, 0xB6, 0x60, 0x01, 0xB7, 0x01, 0x00});
  p.emit({0x81, 0x10, 0x26, uint8_t(int(loop) - int(p.pc + 4))});
  p.emit({0x86, 0x0F, 0xB7, 0x60, 0x00, 0xB6, 0x60, 0x01, 0xB7, 0x01, 0x01});
  for (const auto& [reg, value] : boardtest::AyToneWrites(kTonePeriod))
    p.emit({0x86, reg, 0xB7, 0x40, 0x00, 0x86, value, 0xB7, 0x40, 0x01});
  if (fm)
    for (const auto& [reg, value] : boardtest::OpnToneWrites())
      p.emit({0x86, reg, 0xB7, 0x60, 0x00, 0x86, value, 0xB7, 0x60, 0x01});
  p.emit({0x20, 0xFE});  // BRA *
  p.at(0xFFFE).emit({0x80, 0x00});
  return std::vector<uint8_t>(p.bytes.begin() + 0x8000, p.bytes.end());
}

// Ginga Ninkyoden's: it idles with interrupts on, counts the board timer's
// interrupts at 0x0010, and its NMI handler keys a tone on the AY-3-8910
// (0x2800/0x2801) and writes Y8950 register 0x20 (0x2000/0x2001) for code
// 0x10.
inline std::vector<uint8_t> GinganinProgram() {
  Image p(0x10000);
  // 4000: LDS #$0700 / ANDCC #$EF / BRA *
  p.at(0x4000).emit({0x10, 0xCE, 0x07, 0x00, 0x1C, 0xEF, 0x20, 0xFE});
  // 4100 IRQ: INC $0010 / RTI
  p.at(0x4100).emit({0x7C, 0x00, 0x10, 0x3B});
  // 4200 NMI: LDA $1800 / CMPA #$10 / BNE done
  p.at(0x4200).emit({0xB6, 0x18, 0x00, 0x81, 0x10});
  std::vector<uint8_t> body;
  auto write = [&body](uint16_t reg_address, uint8_t reg, uint8_t value) {
    body.insert(body.end(), {0x86, reg, 0xB7, uint8_t(reg_address >> 8), uint8_t(reg_address), 0x86, value, 0xB7,
                             uint8_t(reg_address >> 8), uint8_t(reg_address + 1)});
  };
  for (const auto& [reg, value] : boardtest::AyToneWrites(kTonePeriod)) write(0x2800, reg, value);
  write(0x2000, 0x20, 0x21);
  p.emit({0x26, uint8_t(body.size())});
  p.emit(body);
  p.emit({0x3B});  // RTI
  p.at(0xFFF8).emit({0x41, 0x00});  // IRQ
  p.at(0xFFFC).emit({0x42, 0x00, 0x40, 0x00});  // NMI, reset
  return p.bytes;
}

}  // namespace jalecopsgtest
