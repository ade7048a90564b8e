// Tone rows of the boards in drivers/hotb to drivers/msx (but Konami).
#include "drivers/hotb/sshanghai_driver.h"
#include "drivers/midway/mcr_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/hotb/sshanghai_fixture.h"
#include "tests/drivers/human/blazing_tornado_fixture.h"
#include "tests/drivers/kyugo/kyugo_fixture.h"
#include "tests/drivers/midway/mcr_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"

namespace tonetable {

std::vector<Row> RowsGToM() {
  return {
      {"hotb", "sshangha",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", sshtest::Program()}, {"pcm.bin", boardtest::Pattern(0x100, 2)}},
             .roms = {{"code", "snd.bin", 0x4000}, {"pcm", "pcm.bin", 0x10}}, .code = 0x110};
       },
       {.hz = boardtest::OpnToneHz(SshanghaiDriver::kOpnClock), .skip = 0.2}},
      {"human", "blzntrnd",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", bttest::Program()}, {"a.bin", boardtest::Pattern(0x1000, 4)}},
             .roms = {{"code", "snd.bin", 0x300}, {"adpcma", "a.bin", 0x20}, {"adpcmb", "a.bin"}}, .code = 0x121};
       },
       {.hz = neogeotest::FmHz(), .skip = 0.2}},
      {"kyugo", "repulse",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", kyugotest::RepulseProgram()}},
                                          .roms = {{"code", "prog.bin", 0}}, .code = 0x10};
       },
       {.hz = 1536000.0 / (16 * kyugotest::kTonePeriod), .skip = 0.2}},
      {"midway", "mcr",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", mcrtest::McrProgram()},
                         {"prom.bin", std::vector<uint8_t>(McrDriver::kPromSize, 0)}},
             .roms = {{"code", "prog.bin", 0}, {"prom", "prom.bin", 0}}, .code = 0x10};
       },
       {.hz = 2000000.0 / (16 * mcrtest::kTonePeriod), .skip = 0.2}},
  };
}

}  // namespace tonetable
