// A synthetic Oh My God! / Naname de Magic! game program, built high byte
// first and stored in the file low byte first, as the driver reads it:
//   reset vector SSP 710000h, PC 000106h; level-1 autovector 00021Ch
//   (variant 1: 001260h); every routine the player calls is an RTS, except
//   the second one of the interrupt routine: ADDQ.W #1,700000h / RTS. With
//   `tone`, Oh My God!'s third routine starts phrase 1 on the MSM6295 once a
//   tune is requested (its flag at 704141h up), then clears the flag:
//     01B1CE  TST.B 704141h / BEQ.S done / MOVE.B #81h,0B00001h /
//             MOVE.B #10h,0B00001h / CLR.B 704141h / done: RTS
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/atlus/ohmygod_driver.h"
#include "tests/drivers/board_fixture.h"

namespace ohmygodtest {

// Where the counting routine keeps its count (mapped RAM).
inline constexpr uint32_t kTickCount = 0x700000;
// A tune: codes below 13.
inline constexpr int kTuneCode = 5;
// The phrase block's triangle (nmktest::PhraseBlock): 16 samples a period.
inline constexpr double kPhraseHz = OhMyGodDriver::kOkiRate / 16.0;

inline std::vector<uint8_t> GameFile(int variant, bool tone = false) {
  boardtest::Image p(0x20000);
  p.at(0x000000).long_be(0x00710000).long_be(0x00000106);
  p.at(0x000064).long_be(variant == 0 ? 0x0000021C : 0x00001260);
  const uint32_t rts[2][4] = {{0x1A952, 0x1B1CE, 0x1B450, 0x1B5F0}, {0x23E2, 0x1B34, 0x1576, 0x1CB8}};
  for (uint32_t a : rts[variant]) p.at(a).words({0x4E75});
  p.at(variant == 0 ? 0x1AD0E : 0x1310).words({0x5279, 0x0070, 0x0000, 0x4E75});
  if (variant == 1) p.at(0x2208).words({0x4E75});
  if (variant == 0 && tone) {
    p.at(0x1B1CE).words({0x4A39, 0x0070, 0x4141, 0x6716});
    p.words({0x13FC, 0x0081, 0x00B0, 0x0001, 0x13FC, 0x0010, 0x00B0, 0x0001});
    p.words({0x4239, 0x0070, 0x4141, 0x4E75});
  }
  p.at(0x000106).words({0xFFFF, 0xFFFF});  // replaced by the player
  for (size_t i = 0; i + 1 < p.bytes.size(); i += 2) std::swap(p.bytes[i], p.bytes[i + 1]);
  return p.bytes;
}

}  // namespace ohmygodtest
