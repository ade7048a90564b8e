// Tone rows of the boards in drivers/alpha to drivers/fuuki.
#include "tests/drivers/atlus/blazeon_fixture.h"
#include "tests/drivers/atlus/hebereke_fixture.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"

namespace tonetable {

namespace {

boardtest::CatalogueTitle BlazeOnBoard() {
  return {.members = {{"sound.bin", atlustest::Program()}, {"pcm.bin", atlustest::Pcm()}},
          .roms = {{"code", "sound.bin"}, {"pcm", "pcm.bin", 0x1234}}, .code = 0x10};
}

boardtest::CatalogueTitle HeberekeBoard() {
  return {.members = {{"snd.bin", heberekefix::Program()}, {"pcm.bin", heberekefix::Pieces()}},
          .roms = {{"code", "snd.bin"}, {"pcm", "pcm.bin"}}, .code = 0x10};
}

}  // namespace

std::vector<Row> RowsAToF() {
  return {
      // Blaze On's NMI with the code at port 06h, with and without Wing
      // Force's MSM6295; Power Instinct polls E000h.
      {"atlus", "blazeon", &BlazeOnBoard, {.hz = boardtest::OpmToneHz(4000000.0)}},
      {"atlus", "wingforc", &BlazeOnBoard, {.hz = boardtest::OpmToneHz(4000000.0)}},
      {"atlus", "pwrinst1",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x10000, 0xEFF0, {0x3A, 0x00, 0xE0}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::AyToneWrites(0x40), 0x00, 0x01)));
       },
       {.hz = 1500000.0 / 32 / 0x40}},
      // The Hebereke board's YM3438 under both its families.
      {"atlus", "heberpop", &HeberekeBoard, {.hz = neogeotest::FmHz()}},
      {"visco", "blocken", &HeberekeBoard, {.hz = neogeotest::FmHz()}},
      // The code comes with an NMI and is read at port 01h; the YM3812 is at
      // ports 02h and 03h.
      {"deniam", "deniam16b",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", boardtest::Z80NmiProgram(0x1000, 0x0000, {0xDB, 0x01}, 0x10,
                                                              boardtest::Z80WritesOut(boardtest::OplToneWrites(), 2, 3))}},
             .roms = {{"code", "snd.bin"}}, .code = 0x10};
       },
       {.hz = boardtest::OplToneHz(4166666.0), .skip = 0.2}},
  };
}

}  // namespace tonetable
