// Tone rows of the boards in drivers/dynax, drivers/videosystem (with V Goal
// Soccer under the "tecmo" tag), drivers/msx, drivers/nmk and drivers/atlus
// that the other groups do not hold.
#include <cstdint>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/dynax/hanakanz_fixture.h"
#include "tests/drivers/dynax/quiz365_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"

namespace tonetable {

namespace {

// A Dynax Z80 board's program, played with its tone code.
boardtest::CatalogueTitle DynaxZ80Title(uint16_t request, uint8_t vector, uint8_t opll_address) {
  return {.members = {{"prog.bin", dynaxtest::BoardProgram(request, vector, opll_address)}},
          .roms = {{"code", "prog.bin"}}, .code = dynaxtest::kToneCode};
}

constexpr boardtest::ToneCheck kDynaxTone = {.hz = dynaxtest::kToneHz, .skip = 0.3, .fft = 32768, .lo_hz = 100,
                                             .hi_hz = 4000};

}  // namespace

std::vector<Row> RowsDynaxVideoSystem() {
  return {
      // The Dynax Z80 boards beside Hanakanzashi's: the YM2149 boards with
      // an MSM6295 (Hana Gokou: request 0CD2h, vector F8h, YM2413 at 82h)
      // and without (Hana Ginga: 0C20h, F8h, 22h), and the YMZ284 boards
      // (Dai Touyouken: 0D70h, F8h, 92h).
      {"dynax", "hgokou", [] { return DynaxZ80Title(0x0CD2, 0xF8, 0x82); }, kDynaxTone},
      {"dynax", "hginga", [] { return DynaxZ80Title(0x0C20, 0xF8, 0x22); }, kDynaxTone},
      {"dynax", "dtoyoken", [] { return DynaxZ80Title(0x0D70, 0xF8, 0x92); }, kDynaxTone},
      // Quiz 365's request routine keys the YM2413 through its 68000
      // window.
      {"dynax", "quiz365",
       [] {
         const std::vector<uint8_t> program = quiz365test::Program();
         return boardtest::CatalogueTitle{
             .members = {{"even.bin", quiz365test::Half(program, 0)}, {"odd.bin", quiz365test::Half(program, 1)}},
             .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, .code = quiz365test::kToneCode};
       },
       kDynaxTone},
  };
}

}  // namespace tonetable
