// The sound programs of the Taito Z80 board tests, shared with the family
// tone table.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace taitotest {

using boardtest::Image;

// The AY tone periods of the Halley's Comet and Arkanoid programs.
constexpr uint16_t kHalleysTonePeriod = 200;
constexpr uint16_t kArkanoidTonePeriod = 150;
// The SN76496 tone period of the Return of the Invaders program.
constexpr uint16_t kRoiSnPeriod = 200;

inline std::vector<uint8_t> Le(uint16_t w) { return {uint8_t(w), uint8_t(w >> 8)}; }

// A program polling `command` for 0x10, which keys the YM2203 tone at
// `chip`/`chip` + 1 and clears the byte; the IM 1 interrupt counts at
// `counter`.
inline std::vector<uint8_t> PollingProgram(uint16_t command, uint16_t chip, uint16_t stack, uint16_t counter) {
  Image p(0x10000);
  p.emit({0xF3, 0x31}).emit(Le(stack)).emit({0xED, 0x56, 0xFB});  // DI / LD SP / IM 1 / EI
  // 0007 poll: LD A,(command) / CP 10h / JP Z,0100h / JR poll
  p.emit({0x3A}).emit(Le(command)).emit({0xFE, 0x10, 0xCA, 0x00, 0x01, 0x18, 0xF6});
  // 0038: PUSH AF / LD A,(counter) / INC A / LD (counter),A / POP AF / EI / RETI
  p.at(0x0038).emit({0xF5, 0x3A}).emit(Le(counter)).emit({0x3C, 0x32}).emit(Le(counter));
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0100).emit(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), chip, chip + 1));
  p.emit({0xAF, 0x32}).emit(Le(command)).emit({0xC3, 0x07, 0x00});
  return p.bytes;
}

// Kabuki Z's program in miniature: the IM 1 handler takes the code from port
// 2 into `latch`; the main loop keys the tone through ports 0/1 for 0x10 and
// clears the latch. Timer A runs with its interrupt enabled; the NMI
// handler counts at `latch` + 1 and resets the timer's flag while the flag
// at `latch` + 2 allows it. The main loop stops the timer's interrupt (the
// flag cleared first) around the tone, so that no NMI comes between an
// address and its data: register 27h alone may be written from both sides,
// as both select it.
inline std::vector<uint8_t> PortProgram(uint16_t latch, uint16_t stack) {
  Image p(0x20000);
  const std::vector<uint8_t> on = boardtest::Z80WritesOut({{0x27, 0x15}}, 0, 1);
  const std::vector<uint8_t> off = boardtest::Z80WritesOut({{0x27, 0x10}}, 0, 1);
  p.emit({0xF3, 0x31}).emit(Le(stack)).emit({0xED, 0x56});  // DI / LD SP / IM 1
  p.emit({0x3E, 0x01, 0x32}).emit(Le(latch + 2));            // LD A,1 / LD (latch+2),A
  p.emit(boardtest::Z80WritesOut({{0x24, 0xFF}, {0x25, 0x00}, {0x27, 0x05}}, 0, 1)).emit({0xFB});
  const uint16_t poll = static_cast<uint16_t>(p.pc);
  p.emit({0x3A}).emit(Le(latch)).emit({0xFE, 0x10, 0xCA, 0x00, 0x02, 0x18, 0xF6});
  // 0038: PUSH AF / IN A,(02h) / LD (latch),A / POP AF / EI / RETI
  p.at(0x0038).emit({0xF5, 0xDB, 0x02, 0x32}).emit(Le(latch)).emit({0xF1, 0xFB, 0xED, 0x4D});
  // 0066: PUSH AF / LD A,(latch+1) / INC A / LD (latch+1),A / LD A,(latch+2) /
  // OR A / JR Z,done / the flag reset / done: POP AF / RETN
  p.at(0x0066).emit({0xF5, 0x3A}).emit(Le(latch + 1)).emit({0x3C, 0x32}).emit(Le(latch + 1));
  p.emit({0x3A}).emit(Le(latch + 2)).emit({0xB7, 0x28, uint8_t(on.size())}).emit(on).emit({0xF1, 0xED, 0x45});
  // 0200: XOR A / LD (latch+2),A / the interrupt off / the tone / XOR A /
  // LD (latch),A / INC A / LD (latch+2),A / the interrupt on / JP poll
  p.at(0x0200).emit({0xAF, 0x32}).emit(Le(latch + 2)).emit(off);
  p.emit(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0, 1));
  p.emit({0xAF, 0x32}).emit(Le(latch)).emit({0x3C, 0x32}).emit(Le(latch + 2)).emit(on);
  p.emit({0xC3}).emit(Le(poll));
  for (int bank = 0; bank < 8; ++bank) p.at(0x8000 + bank * 0x2000 + 0x1FF0).emit({uint8_t(0xD0 + bank)});
  return p.bytes;
}

// The NMI copies the latch to 0x8100 and counts at 0x8101; the main loop
// keys the YM2203 tone (and, where `opl` is non-zero, writes YM3526
// register 0x01 with 0x20) when 0x8100 holds 0x10, then clears it.
inline std::vector<uint8_t> LatchProgram(uint16_t latch, uint16_t opn, uint16_t opl) {
  Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0x8F});  // DI / LD SP,8F00h
  // 0004 loop: LD A,(8100h) / CP 10h / JP Z,0100h / JR loop
  p.emit({0x3A, 0x00, 0x81, 0xFE, 0x10, 0xCA, 0x00, 0x01, 0x18, 0xF6});
  // 0066: PUSH AF / LD A,(latch) / LD (8100h),A / LD A,(8101h) / INC A / LD (8101h),A / POP AF / RETN
  p.at(0x0066).emit({0xF5, 0x3A}).emit(Le(latch)).emit({0x32, 0x00, 0x81, 0x3A, 0x01, 0x81, 0x3C, 0x32, 0x01, 0x81});
  p.emit({0xF1, 0xED, 0x45});
  p.at(0x0100).emit(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), opn, opn + 1));
  if (opl) p.emit(boardtest::Z80WritesStore({{0x01, 0x20}}, opl, opl + 1));
  p.emit({0xAF, 0x32, 0x00, 0x81, 0xC3, 0x04, 0x00});
  return p.bytes;
}

// The sound program in miniature: it polls 0xEF10; code 0x10 keys the
// YM2203 tone at 0xB000/0xB001 and clears the byte. The 60 Hz interrupt
// counts at 0xE800 and releases line 0 through 0xD000. From 0x0200 on it
// logs every non-zero value that appears at 0xEC09 to 0xE900 on (Insector
// X's hand-shake). Bank markers 0xC0 + bank at 0x9FF0 of each bank.
inline std::vector<uint8_t> TnzsProgram() {
  Image p(0x10000);
  // DI / LD SP,F000h / IM 1 / LD HL,E900h / EI
  p.emit({0xF3, 0x31, 0x00, 0xF0, 0xED, 0x56, 0x21, 0x00, 0xE9, 0xFB});
  // 000A poll: LD A,(EF10h) / CP 10h / JP Z,0100h / LD A,(EC09h) / OR A / JR Z poll
  p.emit({0x3A, 0x10, 0xEF, 0xFE, 0x10, 0xCA, 0x00, 0x01, 0x3A, 0x09, 0xEC, 0xB7, 0x28, 0xF2});
  // LD (HL),A / INC HL / wait: LD A,(EC09h) / OR A / JR NZ wait / JR poll
  p.emit({0x77, 0x23, 0x3A, 0x09, 0xEC, 0xB7, 0x20, 0xFA, 0x18, 0xE8});
  // 0038: PUSH AF / LD A,(E800h) / INC A / LD (E800h),A / LD (D000h),A / POP AF / EI / RETI
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0xE8, 0x3C, 0x32, 0x00, 0xE8, 0x32, 0x00, 0xD0, 0xF1, 0xFB, 0xED, 0x4D});
  // 0100: the tone / XOR A / LD (EF10h),A / JP poll
  p.at(0x0100).emit(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xB000, 0xB001));
  p.emit({0xAF, 0x32, 0x10, 0xEF, 0xC3, 0x0A, 0x00});
  for (int bank = 0; bank < 4; ++bank) p.at(0x8000 + bank * 0x2000 + 0x1FF0).emit({uint8_t(0xC0 + bank)});
  return p.bytes;
}

// Halley's Comet: the NMI handler reads the latch at 5000h and for 10h keys
// YM2149 #0's tone A through 4800h/4801h. With `irq`, line 0 counts at 4000h
// (IM 1, the handler re-enables at once, so it counts while the line is
// held); without, interrupts stay off.
inline std::vector<uint8_t> HalleysProgram(bool irq = true) {
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0x00, 0x48, 0xED, 0x56, uint8_t(irq ? 0xFB : 0x00), 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0x40, 0x3C, 0x32, 0x00, 0x40, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066)
      .emit({0xF5, 0x3A, 0x00, 0x50})
      .emit(boardtest::Z80IfA(0x10, boardtest::Z80WritesStore(boardtest::AyToneWrites(kHalleysTonePeriod), 0x4800, 0x4801)))
      .emit({0xF1, 0xED, 0x45});
  return p.bytes;
}

// Arkanoid: 0000h sets IM 1 and jumps to the patched start; the sound routine 67AEh keeps
// A at C000h, counts at C001h and keys the YM2149's tone A for 21h; the
// interrupt routine 6792h counts at C002h.
inline std::vector<uint8_t> ArkanoidProgram() {
  Image p(0xC000);
  p.emit({0xED, 0x56, 0xC3, 0xA7, 0x17});
  p.at(0x6792).emit({0x21, 0x02, 0xC0, 0x34, 0xC9});
  p.at(0x67AE)
      .emit({0x32, 0x00, 0xC0, 0x21, 0x01, 0xC0, 0x34})
      .emit(boardtest::Z80IfA(0x21, boardtest::Z80WritesStore(boardtest::AyToneWrites(kArkanoidTonePeriod), 0xD000, 0xD001)))
      .emit({0xC9});
  return p.bytes;
}

// Return of the Invaders: IM 1; the IRQ handler reads the latch at 4000h and
// keys SN76496 #1's tone 0 for 21h; the NMI counts at 2000h.
inline std::vector<uint8_t> RoiProgram() {
  Image p(0x2000);
  p.emit({0xF3, 0x31, 0x00, 0x28, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  const std::vector<uint8_t> tone = {0x3E, uint8_t(0x80 | (kRoiSnPeriod & 0x0F)), 0x32, 0x00, 0x80,
                                     0x3E, uint8_t(kRoiSnPeriod >> 4),            0x32, 0x00, 0x80,
                                     0x3E, 0x90,                               0x32, 0x00, 0x80};
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0x40}).emit(boardtest::Z80IfA(0x21, tone)).emit({0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0x20, 0x3C, 0x32, 0x00, 0x20, 0xF1, 0xED, 0x45});
  return p.bytes;
}

// Monkey Mole Panic: the NMI handler reads port 02h, counts at 6000h and for
// 21h keys the YM2413's tone through ports 08h/09h.
inline std::vector<uint8_t> MmPanicProgram() {
  Image p(0x6000);
  p.emit({0xF3, 0x31, 0x00, 0x66, 0x18, 0xFE});
  p.at(0x0066)
      .emit({0xF5, 0x21, 0x00, 0x60, 0x34, 0xDB, 0x02})
      .emit(boardtest::Z80IfA(0x21, boardtest::Z80WritesOut(boardtest::OpllToneWrites(), 0x08, 0x09)))
      .emit({0xF1, 0xED, 0x45});
  return p.bytes;
}

}  // namespace taitotest
