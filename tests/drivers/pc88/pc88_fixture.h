// Hand-assembled Z80 programs and song data for the PC-8801 drivers' tests.
//
// The song data is a list of (register, value) pairs ended by 0xFF that the
// programs send to the FM chip: channel 1 on algorithm 7 with only operator
// 4 sounding, F-number 1040 in block 4, then key on. With the YM2203 at
// 3,993,600 Hz (or the YM2608 at 7,987,200 Hz) and the default prescaler
// the FM sample rate is clock / 72 (/ 144), so the tone is
// 1040 x 2^3 x 55,466.7 / 2^20 = 440.1 Hz.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"

namespace pc88test {

inline double ToneHz() { return 1040.0 * 8.0 * (3993600.0 / 72.0) / 1048576.0; }

inline std::vector<uint8_t> ToneSong() {
  const std::vector<std::pair<uint8_t, uint8_t>> writes = {
      {0xB0, 0x07}, {0xB4, 0xC0}, {0x30, 0x01}, {0x34, 0x01}, {0x38, 0x01}, {0x3C, 0x01},
      {0x40, 0x7F}, {0x44, 0x7F}, {0x48, 0x7F}, {0x4C, 0x00}, {0x50, 0x1F}, {0x54, 0x1F},
      {0x58, 0x1F}, {0x5C, 0x1F}, {0x60, 0x00}, {0x64, 0x00}, {0x68, 0x00}, {0x6C, 0x00},
      {0x70, 0x00}, {0x74, 0x00}, {0x78, 0x00}, {0x7C, 0x00}, {0x80, 0x0F}, {0x84, 0x0F},
      {0x88, 0x0F}, {0x8C, 0x0F}, {0xA4, 0x24}, {0xA0, 0x10}, {0x28, 0xF0},
  };
  std::vector<uint8_t> song;
  for (const auto& [r, v] : writes) song.insert(song.end(), {r, v});
  song.push_back(0xFF);
  return song;
}

// Emits "send the (register, value) list at HL to the chip at ports
// `port`/`port + 1` until 0xFF".
inline void EmitSendList(boardtest::Image& img, uint8_t port) {
  const size_t loop = img.pc;
  img.emit({0x7E,                 // LD A,(HL)
            0xFE, 0xFF,           // CP 0FFh
            0x28, 0x09,           // JR Z,done
            0xD3, port,           // OUT (port),A
            0x23,                 // INC HL
            0x7E,                 // LD A,(HL)
            0xD3, uint8_t(port + 1),  // OUT (port+1),A
            0x23,                 // INC HL
            0x18});               // JR loop
  img.emit({uint8_t(int(loop) - int(img.pc + 1))});
  // done: falls through
}

// Emits "write register `reg` = `value` to the chip at `port`".
inline void EmitChipWrite(boardtest::Image& img, uint8_t port, uint8_t reg, uint8_t value) {
  img.emit({0x3E, reg, 0xD3, port, 0x3E, value, 0xD3, uint8_t(port + 1)});
}

// The Falcom player's start program, a "code" item at 0xE000 (where each
// Play restarts the Z80): it jumps over the game's address block at 0xE00E,
// polls port 0x00 until a code's 1 is there and keys the YM2203 at 0x44
// from the tone song at 0xE100.
//   E000  JP E020h
//   E020  DI / LD SP,DFF0h / loop: IN A,(00h) / CP 01h / JR NZ,loop
//         LD HL,E100h / send the list / JR $
inline constexpr uint16_t kFalcomStart = 0xE000;
inline std::vector<uint8_t> OldFalcomProgram() {
  boardtest::Image p(0x200);
  p.emit({0xC3, 0x20, 0xE0});
  p.at(0x20).emit({0xF3, 0x31, 0xF0, 0xDF, 0xDB, 0x00, 0xFE, 0x01, 0x20, 0xFA, 0x21, 0x00, 0xE1});
  EmitSendList(p, 0x44);
  p.emit({0x18, 0xFE});
  p.at(0x100).emit(ToneSong());
  return p.bytes;
}

// The PC-8801 program (model 1, YM2203 at 0x44): interrupt mode 2 with its
// vector table at 0x1000, level 5 written to port 0xE4 (levels 0-4) and
// port 0xE6 = `enable`; timer B with count `tb`; its handler at 0x0200
// counts interrupts in the word at 0x9000, resets and reloads timer B and
// writes port 0xE4 again. The main loop polls port 0x00: 1 requests the
// song through port 0x01 and keys the chip from the copied bytes at
// 0x4000, 2 keys channel 1 off (register 0x28 = 0).
inline constexpr uint16_t kCounter = 0x9000;
inline constexpr uint16_t kClockCounter = 0x9002;
inline std::vector<uint8_t> Pc88Program(uint8_t tb = 0xC0, uint8_t enable = 0x00, uint8_t chip = 0x44) {
  boardtest::Image img(0x4000, 0x00);
  img.at(0x0000).emit({0xF3,              // DI
                       0x31, 0x00, 0xF0,  // LD SP,0F000h
                       0xED, 0x5E,        // IM 2
                       0x3E, 0x10,        // LD A,10h
                       0xED, 0x47,        // LD I,A
                       0x3E, 0x05,        // LD A,5
                       0xD3, 0xE4,        // OUT (0E4h),A
                       0x3E, enable,      // LD A,enable
                       0xD3, 0xE6});      // OUT (0E6h),A
  EmitChipWrite(img, chip, 0x26, tb);    // timer B count
  EmitChipWrite(img, chip, 0x27, 0x2A);  // reset B, enable B, load B
  img.emit({0xFB});                      // EI
  const uint16_t poll = uint16_t(img.pc);
  img.emit({0xDB, 0x00,         // poll: IN A,(00h)
            0xFE, 0x01,         // CP 1
            0xCA, 0x00, 0x01,   // JP Z,0100h
            0xFE, 0x02,         // CP 2
            0xCA, 0x80, 0x01,   // JP Z,0180h
            0xC3, uint8_t(poll), uint8_t(poll >> 8)});
  img.at(0x0100).emit({0xDB, 0x01,         // IN A,(01h)
                       0xD3, 0x01,         // OUT (01h),A: the song is copied
                       0x21, 0x00, 0x40});  // LD HL,4000h
  EmitSendList(img, chip);
  img.emit({0xC3, uint8_t(poll), uint8_t(poll >> 8)});
  img.at(0x0180);
  EmitChipWrite(img, chip, 0x28, 0x00);  // key off
  img.emit({0xC3, uint8_t(poll), uint8_t(poll >> 8)});
  // Sound interrupt (level 4, vector 8).
  img.at(0x0200).emit({0xF5, 0xE5,              // PUSH AF / PUSH HL
                       0x2A, 0x00, 0x90,        // LD HL,(9000h)
                       0x23,                    // INC HL
                       0x22, 0x00, 0x90});      // LD (9000h),HL
  EmitChipWrite(img, chip, 0x27, 0x2A);
  img.emit({0x3E, 0x05, 0xD3, 0xE4,  // LD A,5 / OUT (0E4h),A
            0xE1, 0xF1,              // POP HL / POP AF
            0xFB, 0xED, 0x4D});      // EI / RETI
  // Clock interrupt (level 2, vector 4): counts at 0x9002.
  img.at(0x0280).emit({0xF5, 0xE5, 0x2A, 0x02, 0x90, 0x23, 0x22, 0x02, 0x90,
                       0x3E, 0x05, 0xD3, 0xE4, 0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  // Retrace (vector 2) shares the clock's counter.
  img.at(0x1000).word_le(0x0300).word_le(0x0280).word_le(0x0280).word_le(0x0300).word_le(0x0200);
  img.at(0x0300).emit({0xFB, 0xED, 0x4D});  // EI / RETI
  return img.bytes;
}

}  // namespace pc88test

namespace pc88test {

// A mailbox program at `origin` (a JP over the mailbox, then the code at
// origin + 0x100): interrupt mode 2 with its table at origin + 0x300, timer
// B with count `tb`, the song target word at 0x005C set to 0x4000. It polls
// the byte at `mailbox`: 1 sends the code at mailbox + 1 to port 0x00 (the
// song request), clears the mailbox and keys the chip at `chip` from the
// bytes at `song_at`; 0xFF keys channel 1 off. The timer handler counts in
// the word at `counter`, resets and reloads timer B and writes port 0xE4.
inline std::vector<uint8_t> MailboxProgram(uint16_t origin, uint16_t mailbox, uint16_t song_at, uint16_t counter,
                                           uint8_t chip = 0x44, uint8_t tb = 0xC0) {
  boardtest::Image img(0x10000, 0x00);
  const uint16_t main = origin + 0x100, play = origin + 0x180, stop = origin + 0x1C0, handler = origin + 0x200;
  const uint16_t table = origin + 0x300;
  auto lo = [](uint16_t w) { return uint8_t(w); };
  auto hi = [](uint16_t w) { return uint8_t(w >> 8); };
  img.at(origin).emit({0xC3, lo(main), hi(main)});
  img.at(main).emit({0xF3, 0x31, 0x00, 0xF0,      // DI / LD SP,0F000h
                     0xED, 0x5E,                  // IM 2
                     0x3E, hi(table), 0xED, 0x47,  // LD A,table/256 / LD I,A
                     0x21, 0x00, 0x40,            // LD HL,4000h
                     0x22, 0x5C, 0x00});          // LD (005Ch),HL
  EmitChipWrite(img, chip, 0x26, tb);
  EmitChipWrite(img, chip, 0x27, 0x2A);
  img.emit({0xFB});
  const uint16_t poll = uint16_t(img.pc);
  img.emit({0x3A, lo(mailbox), hi(mailbox),  // LD A,(mailbox)
            0xFE, 0x01, 0xCA, lo(play), hi(play), 0xFE, 0xFF, 0xCA, lo(stop), hi(stop), 0xC3, lo(poll), hi(poll)});
  img.at(play).emit({0x3A, lo(uint16_t(mailbox + 1)), hi(uint16_t(mailbox + 1)),  // LD A,(mailbox+1)
                     0xD3, 0x00,                                                  // OUT (00h),A
                     0xAF, 0x32, lo(mailbox), hi(mailbox),                        // XOR A / LD (mailbox),A
                     0x21, lo(song_at), hi(song_at)});                            // LD HL,song
  EmitSendList(img, chip);
  img.emit({0xC3, lo(poll), hi(poll)});
  img.at(stop);
  EmitChipWrite(img, chip, 0x28, 0x00);
  img.emit({0xAF, 0x32, lo(mailbox), hi(mailbox), 0xC3, lo(poll), hi(poll)});
  img.at(handler).emit({0xF5, 0xE5, 0x2A, lo(counter), hi(counter), 0x23, 0x22, lo(counter), hi(counter)});
  EmitChipWrite(img, chip, 0x27, 0x2A);
  img.emit({0xD3, 0xE4, 0xE1, 0xF1, 0xFB, 0xED, 0x4D});  // OUT (0E4h),A / POP HL / POP AF / EI / RETI
  img.at(table + 8).word_le(handler);
  return std::vector<uint8_t>(img.bytes.begin() + origin, img.bytes.begin() + origin + 0x400);
}

}  // namespace pc88test
