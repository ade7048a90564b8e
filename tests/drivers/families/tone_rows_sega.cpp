// Tone rows of the boards in drivers/sega.
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/sega/megadrive_fixture.h"
#include "tests/drivers/sega/megadrive_z80_fixture.h"
#include "tests/drivers/sega/s16a_fixture.h"
#include "tests/drivers/sega/s16b_fixture.h"
#include "tests/drivers/sega/xboard_fixture.h"

namespace tonetable {

std::vector<Row> RowsSega() {
  return {
      // The X board's Z80 loops a sine on the SegaPCM; System 16A's keys
      // the YM2151; System 16B's streams a 1 kHz sine through the uPD7759.
      {"sega", "aburner",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"main.bin", xboardtest::Z80Program()}, {"pcm.bin", xboardtest::SineRom()}},
             .roms = {{"code", "main.bin"}, {"pcm", "pcm.bin"}}, .code = xboardtest::kToneCode};
       },
       {.hz = xboardtest::ToneHz(), .lo_hz = 100.0}},
      {"sega", "system16a",
       [] {
         return boardtest::CatalogueTitle{.members = s16atest::Members(),
                                          .roms = {{"code", "main.bin"}, {"sub", "sub.bin"}, {"adpcm", "adpcm.bin"}},
                                          .code = s16atest::kToneCode};
       },
       {.hz = s16atest::ToneHz(), .lo_hz = 200.0}},
      {"sega", "system16b",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"main.bin", s16btest::Z80Program()}, {"adpcm.bin", s16btest::SineStream(1000.0, 60)}},
             .roms = {{"code", "main.bin"}, {"adpcm", "adpcm.bin"}}, .code = s16btest::kStartCode};
       },
       {.hz = 1000.0, .lo_hz = 200.0}},
      // The Mega Drive's After Burner II cartridge boots through its patch
      // and keys the PSG.
      {"megadrive", "aburner",
       [] {
         return boardtest::CatalogueTitle{.members = {{"aburner.bin", mdtest::AburnerCartridge()}},
                                          .roms = {{"code", "aburner.bin"}}, .code = 1};
       },
       {.hz = mdtest::ToneHz()}},
      // The Z80-only player: the generic one finds its program and request
      // byte by its options; a per-title recipe ("vampkill": the program
      // from EC500h, requests at 1E18h) by its subtype.
      {"megadrive", "generic_z80",
       [] {
         return boardtest::CatalogueTitle{.members = {{"cart.bin", mdz80test::Cartridge()}},
                                          .roms = {{"code", "cart.bin"}}, .options = mdz80test::GenericOptions(),
                                          .code = mdz80test::kToneCode};
       },
       {.hz = mdtest::ToneHz()}},
      {"megadrive", "vampkill",
       [] {
         boardtest::Image cart(0x100000);
         cart.at(0xEC500).emit(mdz80test::Z80Program(0x1E18));
         return boardtest::CatalogueTitle{.members = {{"cart.bin", cart.bytes}}, .roms = {{"code", "cart.bin"}},
                                          .code = mdz80test::kToneCode};
       },
       {.hz = mdtest::ToneHz()}},
      // Bingo Circus's NMI reads port C0h and keys the YM2151 at ports 0/1.
      {"sega", "bingoc",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"sound.bin", boardtest::Z80NmiProgram(0x100, 0xFFF0, {0xDB, 0xC0}, 0x10,
                                                                boardtest::Z80WritesOut(boardtest::OpmToneWrites(),
                                                                                        0x00, 0x01))}},
             .roms = {{"code", "sound.bin"}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(4000000.0)}},
  };
}

}  // namespace tonetable
