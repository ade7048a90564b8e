// Tone rows of the boards in drivers/dynax, drivers/videosystem (with V Goal
// Soccer under the "tecmo" tag), drivers/msx, drivers/nmk and drivers/atlus
// that the other groups do not hold.
#include <cstdint>
#include <vector>

#include "drivers/videosystem/videosystem_opna.h"
#include "tests/drivers/atlus/ohmygod_fixture.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"
#include "tests/drivers/dynax/hanakanz_fixture.h"
#include "tests/drivers/dynax/quiz365_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/msx/scc_fixture.h"
#include "tests/drivers/nmk/nmk68k_fixture.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/videosystem/videosystem_fixture.h"

namespace tonetable {

namespace {

// A Dynax Z80 board's program, played with its tone code.
boardtest::CatalogueTitle DynaxZ80Title(uint16_t request, uint8_t vector, uint8_t opll_address) {
  return {.members = {{"prog.bin", dynaxtest::BoardProgram(request, vector, opll_address)}},
          .roms = {{"code", "prog.bin"}}, .code = dynaxtest::kToneCode};
}

// A Video System board's sound program, played with its tone code.
boardtest::CatalogueTitle VsTitle(const std::vector<uint8_t>& program) {
  return Z80Title(program, vstest::kToneCode);
}

constexpr boardtest::ToneCheck kDynaxTone = {.hz = dynaxtest::kToneHz, .lo_hz = 100, .hi_hz = 4000};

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
      // The Video System YM2610 boards, by their latch, acknowledge and
      // chip ports: Aero Fighters (and Turbo Force, and V Goal Soccer under
      // the "tecmo" tag), F-1 Grand Prix, Pipe Dream, Final Romance 2 (its
      // RAM from E000h; with 4 and Inufuku), Tao Taido and Welltris.
      {"videosystem", "aerofgt", [] { return VsTitle(vstest::Ym2610Program(0x0C, 0x00, 0x08)); },
       {.hz = neogeotest::FmHz(), .lo_hz = 100}},
      {"tecmo", "vgoalsoc", [] { return VsTitle(vstest::Ym2610Program(0x0C, 0x00, 0x08)); },
       {.hz = neogeotest::FmHz(), .lo_hz = 100}},
      {"videosystem", "f1gp", [] { return VsTitle(vstest::Ym2610Program(0x14, 0x18)); },
       {.hz = neogeotest::FmHz(), .lo_hz = 100}},
      {"videosystem", "pipedrm", [] { return VsTitle(vstest::Ym2610Program(0x16, 0x18, 0x17)); },
       {.hz = neogeotest::FmHz(), .lo_hz = 100}},
      {"videosystem", "fromanc2", [] { return VsTitle(vstest::Ym2610Program(0x00, 0x08, -1, 0x0000)); },
       {.hz = neogeotest::FmHz(), .lo_hz = 100}},
      {"videosystem", "taotaido", [] { return VsTitle(vstest::Ym2610Program(0x0C, 0x00)); },
       {.hz = neogeotest::FmHz(), .lo_hz = 100}},
      {"videosystem", "welltris", [] { return VsTitle(vstest::Ym2610Program(0x10, 0x08)); },
       {.hz = neogeotest::FmHz(), .lo_hz = 100}},
      // Hatris polls its latch and keys the YM2608, which at 8 MHz divides
      // as a YM2203 does at 4 MHz; Rabio Lepus's interrupt takes the latch
      // and keys the YM2151 at 4 MHz.
      {"videosystem", "hatris", [] { return VsTitle(vstest::HatrisToneProgram()); },
       {.hz = boardtest::OpnToneHz(VsOpnaBoard::kFmClock / 2.0)}},
      {"videosystem", "rabiolep", [] { return VsTitle(vstest::RabioLepusToneProgram()); },
       {.hz = boardtest::OpmToneHz(4000000.0)}},
      // The Konami MSX game ROM on the SCC+ (the 052539 in its SCC mode),
      // and without an SCC: its code 50h keys the PSG.
      {"msx", "scc+",
       [] {
         return boardtest::CatalogueTitle{.members = {{"game.rom", scctest::GameRom()}},
                                          .roms = {{"code", "game.rom", 0}}, .code = 0x10};
       },
       {.hz = scctest::kSccHz}},
      {"msx", "konami_psg",
       [] {
         return boardtest::CatalogueTitle{.members = {{"game.rom", scctest::GameRom()}},
                                          .roms = {{"code", "game.rom", 0}}, .code = scctest::kPsgToneCode};
       },
       {.hz = scctest::kPsgHz, .lo_hz = 100, .hi_hz = 4000}},
      // Bombjack Twin's interrupt routine starts the phrase's triangle
      // (24242 / 16 Hz) on its first MSM6295; Thunder Dragon 2's Z80 keys
      // the YM2203 at 1.5 MHz (and starts the phrase above 1 kHz).
      {"nmk", "bjtwin",
       [] {
         const boardtest::Image game = nmktest::BjtwinGame();
         return boardtest::CatalogueTitle{
             .members = {{"even.bin", game.Half(true, game.bytes.size() / 2)},
                         {"odd.bin", game.Half(false, game.bytes.size() / 2)},
                         {"pcm1.bin", nmktest::PhraseBlock()}},
             .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm1", "pcm1.bin", 0}},
             .code = nmktest::kBjtwinPhraseCode};
       },
       {.hz = 24242.0 / 16.0, .lo_hz = 1000.0}},
      {"nmk", "tdragon2",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"code.bin", nmktest::ThunderDragon2Program()}, {"pcm1.bin", nmktest::PhraseBlock()}},
             .roms = {{"code", "code.bin"}, {"pcm1", "pcm1.bin", 0x50000}}, .code = nmktest::kToneCode};
       },
       {.hz = capcomtest::OpnToneHz(1500000.0), .lo_hz = 50.0, .hi_hz = 1000.0}},
      // Oh My God!'s sound update starts the phrase's triangle once a tune
      // is requested.
      {"atlus", "ohmygod",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"omg.bin", ohmygodtest::GameFile(0, true)}, {"pcm.bin", nmktest::PhraseBlock()}},
             .roms = {{"code", "omg.bin"}, {"pcm", "pcm.bin"}}, .code = ohmygodtest::kTuneCode};
       },
       {.hz = ohmygodtest::kPhraseHz, .lo_hz = 400.0}},
  };
}

}  // namespace tonetable
