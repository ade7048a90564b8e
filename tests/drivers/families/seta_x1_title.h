// The tone table's Seta X1-010 titles: a 68000 game image that the board's
// driver patches, whose sound routines key the X1-010.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/seta/atehate_fixture.h"

namespace setax1 {

// A Seta X1-010 board: the driver patches the game's idle loop, its vertical
// blank and the command page (level 5, the code in D0), whose routine calls
// the game's sound routines. Here every vector but reset leads to an RTE at
// 400h, the routines the patches call at start-up return at once, and the
// routines the command page calls key voice 0 on the square wave of
// tests/drivers/seta/atehate_fixture.h (block 0 to 16, frequency 8). A board
// whose command page only leaves the code in RAM for the vertical blank
// (Eight Forces) has the blank's vector lead to its patched handler, whose
// routine keys the voice once when the code is there.
struct SetaX1Board {
  uint32_t idle;                  // the patched idle loop, where reset starts
  uint32_t stack;                 // the top of work RAM
  uint32_t x1_base;               // the X1-010's window
  std::vector<uint32_t> returns;  // routines the start-up patches call
  std::vector<uint32_t> keys;     // routines the command page calls
  uint32_t blank_vector = 0;      // Eight Forces: the vertical blank's vector and handler
  uint32_t blank_handler = 0;
  uint32_t mailbox = 0;           // where its command page leaves the code
};
inline boardtest::CatalogueTitle SetaX1Title(const SetaX1Board& b) {
  uint32_t top = 0x1000;
  for (uint32_t a : b.returns) top = std::max(top, a + 0x100);
  for (uint32_t a : b.keys) top = std::max(top, a + 0x100);
  const size_t size = (top + 0xFFF) & ~size_t(0xFFF);
  boardtest::Image p(size);
  p.at(0).long_be(b.stack).long_be(b.idle);
  for (uint32_t v = 8; v < 0x400; v += 4) p.at(v).long_be(0x400);
  if (b.blank_vector) p.at(b.blank_vector).long_be(b.blank_handler);
  p.at(0x400).words({0x4E73});  // RTE
  auto key = [&b](boardtest::Image& at) {
    auto reg = [&b](int r) { return b.x1_base + uint32_t(2 * r); };  // voice 0
    for (const auto& [r, value] : std::vector<std::pair<int, uint16_t>>{
             {0, 0}, {1, 0xFF}, {2, setatest::kFrequency}, {4, 0}, {5, 0xF0}, {0, 1}})
      at.words({0x33FC, value}).long_be(reg(r));  // MOVE.W #value,reg
  };
  for (uint32_t a : b.returns) p.at(a).words({0x4E75});  // RTS
  for (uint32_t a : b.keys) {
    p.at(a);
    if (b.mailbox) {
      // TST.W mailbox / BEQ.W out / CLR.W mailbox
      p.words({0x4A79}).long_be(b.mailbox).words({0x6700, 0x0000});
      const size_t branch = p.pc - 2;
      p.words({0x4279}).long_be(b.mailbox);
      key(p);
      const size_t out = p.pc;
      p.bytes[branch] = uint8_t((out - branch) >> 8);
      p.bytes[branch + 1] = uint8_t(out - branch);
    } else {
      key(p);
    }
    p.words({0x4E75});
  }
  return {.members = {{"even.bin", p.Half(true, size / 2)}, {"odd.bin", p.Half(false, size / 2)},
                      {"pcm.bin", setatest::SquarePcm()}},
          .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "pcm.bin", 0}},
          .code = 0x10};
}
// The X1-010's pitch: the frequency register steps clock / 8192 samples a
// second through the 32-sample square.
constexpr double SetaX1Hz(double clock) { return setatest::kFrequency * clock / 8192.0 / 32.0; }

}  // namespace setax1
