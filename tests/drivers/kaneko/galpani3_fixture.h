// The Gals Panic 3 board test's game program, shared with the family tone table.
#pragma once

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/kaneko/galpani3_driver.h"
#include "drivers/kaneko/kaneko_family.h"
#include "sound/chips/ymz280b.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/kaneko/kaneko_fixture.h"
#include "tests/drivers/sharp/x68k_fixture.h"

namespace galpani3test {

using x68ktest::Asm;

inline constexpr uint8_t kToneCode = 0x10;
inline constexpr uint32_t kStartCount = 0x200100;  // a word per start-up routine
inline constexpr uint32_t kTickCount = 0x200200;
inline constexpr uint32_t kCodeAddress = GalsPanic3Driver::kRamBase + GalsPanic3Driver::kCodeWord;
inline constexpr uint32_t kStartRoutines[] = {0x3A76, 0x2E1A, 0x16CC, 0x22B6};

// Gals Panic 3's game as far as the driver reaches it: the reset enters the
// boot routine's address 0x25A8 (where the game's own code is never run);
// the four sound start-up routines count their calls; the routine at 0x1816
// would spin forever; the level-5 handler counts its runs and, when the
// code word holds the tone code, calls the YMZ280B tone and clears the word.
inline std::vector<uint8_t> Game() {
  Asm a(0x8000);
  a.org(0).l(0x0020FFF0).l(0x25A8);
  a.vector(29, 0x4000);
  a.org(0x25A8).w({0x60FE});  // BRA $: replaced by the boot routine
  a.org(0x1816).w({0x60FE});
  for (size_t k = 0; k < std::size(kStartRoutines); ++k)
    a.org(kStartRoutines[k]).count(kStartCount + 2 * uint32_t(k)).w({0x4E75});
  a.org(0x4000).count(kTickCount);
  a.w({0x0C79, kToneCode}).l(kCodeAddress).branch(0x6600, "done");  // CMPI.W #code,code word / BNE
  a.w({0x4EB9}).l(0x5000);  // JSR the tone
  a.w({0x4279}).l(kCodeAddress);  // CLR.W code word
  a.label("done").w({0x4E73});
  a.org(0x5000);
  for (const auto& [reg, value] : boardtest::Ymz280bToneWrites()) a.move_b(reg, 0xF00021).move_b(value, 0xF00023);
  a.w({0x4E75});
  return a.Build();
}

inline uint16_t RamWord(const GalsPanic3Driver* d, uint32_t address) {
  const uint8_t* ram = d->GetRam() + (address - GalsPanic3Driver::kRamBase);
  return uint16_t(ram[0] << 8 | ram[1]);
}

}  // namespace galpani3test
