// The Tetris Plus 2 board test's game program, shared with the family tone table.
#pragma once

#include <vector>

#include "core/timer.h"
#include "drivers/jaleco/jaleco_family.h"
#include "drivers/jaleco/tetrisp2_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "tests/support/crc_forge.h"

namespace tetrisp2test {

using x68ktest::Asm;

inline constexpr uint8_t kToneCode = 0x10;
inline constexpr uint32_t kStarts = 0x100000, kCommands = 0x100002, kUpdates = 0x100004;

// A game as far as the driver's command loop reaches it: the reset goes to
// the loop at 0x2492; the sound start (0x1D67A) counts in 0x100000, the
// command routine (0x1D74A) in 0x100002 and, for code 0x10, calls the
// YMZ280B tone; the second routine (0x1D28C) counts in 0x100004; level 2
// returns at once.
inline std::vector<uint8_t> Game() {
  Asm a(0x20000);
  a.org(0).l(0x200000).l(0x2492);
  a.vector(26, 0x400);
  a.org(0x400).w({0x4E73});
  a.org(0x1D67A).count(kStarts).w({0x4E75});
  a.org(0x1D74A).count(kCommands).w({0x0C41, kToneCode}).branch(0x6600, "skip");  // CMPI.W #$10,D1 / BNE
  a.w({0x4EB9}).l(0x1E000);
  a.label("skip").w({0x4E75});
  a.org(0x1D28C).count(kUpdates).w({0x4E75});
  a.org(0x1E000);
  for (const auto& [reg, value] : boardtest::Ymz280bToneWrites()) a.move_b(reg, 0x800001).move_b(value, 0x800003);
  a.w({0x4E75});
  return a.Build();
}

// The program as its two byte-lane files.
inline std::vector<mirl_test::Member> Lanes(const std::vector<uint8_t>& image) {
  boardtest::Image p(image.size());
  p.bytes = image;
  return {{"even.bin", p.Half(true, image.size() / 2)}, {"odd.bin", p.Half(false, image.size() / 2)}};
}

}  // namespace tetrisp2test
