// Tone rows of the boards in drivers/taito.
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"

namespace tonetable {

namespace {

using boardtest::Image;

// Dark Mist's T5182: the program polls port 20h; on a command it reads the
// code at 4023h, acknowledges through port 13h and keys the YM2151 (ports
// 00h/01h) when the code's low byte is 21h.
std::vector<uint8_t> DarkMistProgram() {
  Image p(0x2000);
  p.emit({0xF3, 0x31, 0x00, 0x28});
  const size_t loop = p.pc;
  p.emit({0xDB, 0x20, 0xB7, 0x28, 0xFB, 0x3A, 0x23, 0x40, 0xD3, 0x13});
  const std::vector<uint8_t> body = boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x00, 0x01);
  p.emit({0xFE, 0x21, 0xC2, uint8_t(p.pc + 5 + body.size()), uint8_t((p.pc + 5 + body.size()) >> 8)});
  p.emit(body);
  p.emit({0xC3, uint8_t(loop), uint8_t(loop >> 8)});
  return p.bytes;
}

// An L-System sound board: the driver's stub calls the game's init, play
// (the code in A) and tick routines at the game's addresses. Init and tick
// return; play keys the YM2203 (A000h/A001h) tone, kept at 1000h, for 10h.
boardtest::CatalogueTitle LsysGame(uint16_t init, uint16_t play, uint16_t tick) {
  Image p(0x8000);
  p.at(init).emit({0xC9});
  p.at(tick).emit({0xC9});
  p.at(play).emit({0xFE, 0x10, 0xC0, 0xC3, 0x00, 0x10});  // CP 10h / RET NZ / JP 1000h
  p.at(0x1000).emit(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xA000, 0xA001)).emit({0xC9});
  return Z80Title(p.bytes);
}
constexpr double kLsysOpnClock = 3332640.0;

}  // namespace

std::vector<Row> RowsTaito() {
  return {
      {"hotb", "cubybop", [] { return LsysGame(0x0A4D, 0x0A38, 0x4149); },
       {.hz = boardtest::OpnToneHz(kLsysOpnClock)}},
      {"seibu", "mustache",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", DarkMistProgram()}},
                                          .roms = {{"code", "prog.bin"}}, .code = 0x21};
       },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
  };
}

}  // namespace tonetable
