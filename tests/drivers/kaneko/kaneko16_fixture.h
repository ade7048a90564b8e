// The Kaneko 16-bit board test's game program, shared with the family tone table.
#pragma once

#include <algorithm>
#include <vector>

#include "drivers/kaneko/kaneko16_driver.h"
#include "drivers/kaneko/kaneko_family.h"
#include "sound/chips/msm6295.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/kaneko/kaneko_fixture.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "tests/drivers/sharp/x68k_fixture.h"

namespace kaneko16test {

using x68ktest::Asm;

inline constexpr uint8_t kToneCode = 0x10;
inline constexpr uint32_t kStartCount = 0x100100;
inline constexpr uint32_t kTickCount = 0x100200;
inline constexpr uint8_t kSeed = 0x5C;

// Blood Warrior's game as far as the driver reaches it: the reset enters
// the boot routine's address 0xE0E, level 5 the interrupt routine's 0xC2
// (both spin where the game's own code would run); the sound start-up at
// 0xF6C6 counts its calls; the sound tick at 0xF7DC counts its runs and,
// when the code word holds the tone code, starts phrase 1 on voice 1 of
// MSM6295 #1 and clears the word.
inline std::vector<uint8_t> Game() {
  Asm a(0x10000);
  a.org(0).l(0x0020FFF0).l(0xE0E);
  a.vector(29, 0xC2);
  a.org(0xC2).w({0x60FE});
  a.org(0xE0E).w({0x60FE});
  a.org(0x108B).b({kSeed});
  a.org(0xF6C6).count(kStartCount).w({0x4E75});
  a.org(0xF7DC).count(kTickCount);
  a.w({0x0C79, kToneCode}).l(Kaneko16Driver::kCodeAddress).branch(0x6600, "done");
  a.move_b(0x81, 0x800001).move_b(0x10, 0x800001);
  a.w({0x4279}).l(Kaneko16Driver::kCodeAddress);  // CLR.W code word
  a.label("done").w({0x4E75});
  return a.Build();
}

inline uint16_t RamWord(const Kaneko16Driver* d, uint32_t address) {
  return uint16_t(d->GetRam(address) << 8 | d->GetRam(address + 1));
}

}  // namespace kaneko16test
