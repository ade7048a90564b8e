// The games of the Toaplan 68000 boards as far as the drivers' programs
// reach them: Truxton 2's command routine and the mailbox boards (Snow Bros
// 2, Enma Daio), whose sound routine keys a YM2151 tone for code 10h.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sharp/x68k_fixture.h"

namespace toaplantest {

using x68ktest::Asm;

constexpr uint32_t kM68kStack = 0x0010FFF0;

// Every 16-bit word of `image` low byte first, as a dump of a ROM pair
// gives it.
inline std::vector<uint8_t> LowByteFirst(std::vector<uint8_t> image) {
  for (size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
  return image;
}

// Truxton 2's game: the sound start at 0x2799E returns; the sound tick at
// 0x279F0 counts in 0x108300; the command routine at 0x27B6E logs each
// value it finds at 0x108000 (from 0x108200 on, the next slot's offset in
// 0x108102) and, for code 0x10, calls the YM2151 tone at 0x27C00.
inline std::vector<uint8_t> TruxtonGame(uint16_t tone_code = 0x10) {
  Asm a(0x28000);
  a.org(0).l(kM68kStack);
  a.org(0x2799E).w({0x4E75});
  a.org(0x279F0).count(0x108300).w({0x4E75});
  a.org(0x27B6E).w({0x3039}).l(0x108000);  // MOVE.W $108000,D0
  a.move_l_a(0, 0x108200);
  a.w({0x3239}).l(0x108102);               // MOVE.W $108102,D1
  a.w({0x3180, 0x1000, 0x5441});           // MOVE.W D0,(0,A0,D1.W) / ADDQ.W #2,D1
  a.w({0x33C1}).l(0x108102);               // MOVE.W D1,$108102
  a.w({0x0C40, tone_code}).branch(0x6600, "done");
  a.w({0x4EB9}).l(0x27C00);  // JSR the tone
  a.label("done").w({0x4E75});
  a.org(0x27C00);
  for (const auto& [reg, value] : boardtest::OpmToneWrites()) a.move_b(reg, 0x700015).move_b(value, 0x700017);
  a.w({0x4E75});
  return a.Build();
}

// A mailbox board's game: the reset and the level-4 vector lead to the
// driver's start and interrupt routines; the game's sound start (if any)
// returns; its sound routine calls the YM2151 tone (through `opm`, 0x136
// bytes on) when the mailbox holds 6, 0x10, and clears the mailbox's
// first byte.
struct MailboxGame {
  uint32_t size;
  uint32_t start, irq;
  uint32_t sound_start;  // 0: none
  uint32_t sound;
  uint32_t mailbox, opm;
};
inline constexpr MailboxGame kSnowBros2 = {0x40000, 0x7D6, 0x40C, 0, 0x215CA, 0x108000, 0x500000};
inline constexpr MailboxGame kEnmaDaio = {0x20000, 0x42C, 0x11A, 0xA568, 0xA5C2, 0x104000, 0x400000};
inline std::vector<uint8_t> MailboxBoardGame(const MailboxGame& g) {
  Asm a(g.size);
  a.org(0).l(kM68kStack).l(g.start);
  a.vector(28, g.irq);
  if (g.sound_start) a.org(g.sound_start).w({0x4E75});
  const uint32_t tone = g.sound + 0x136;
  a.org(g.sound).w({0x0C79, 0x0610}).l(g.mailbox).branch(0x6600, "done");  // CMPI.W #$0610,mailbox / BNE
  a.w({0x4EB9}).l(tone);     // JSR the tone
  a.w({0x4239}).l(g.mailbox);  // CLR.B mailbox
  a.label("done").w({0x4E75});
  a.org(tone);
  for (const auto& [reg, value] : boardtest::OpmToneWrites()) a.move_b(reg, g.opm + 1).move_b(value, g.opm + 3);
  a.w({0x4E75});
  return a.Build();
}
// Snow Bros 2's game: the bank table at 0x3BE38 is zero.
inline std::vector<uint8_t> SnowBros2Game() { return MailboxBoardGame(kSnowBros2); }

}  // namespace toaplantest
