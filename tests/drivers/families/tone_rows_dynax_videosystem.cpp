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
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/msx/scc_fixture.h"
#include "tests/drivers/nmk/nmk68k_fixture.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/videosystem/videosystem_fixture.h"

namespace tonetable {

namespace {

// The PSG's period on the boards' 1,789,772 Hz: 1,398 Hz, clear of the
// YM2413 tone's harmonics.
constexpr uint16_t kDynaxPsgPeriod = 0x50;

// A Dynax Z80 board's program, played with its tone code.
boardtest::CatalogueTitle DynaxZ80Title(uint16_t request, uint8_t vector, uint8_t opll_address) {
  return {.members = {{"prog.bin", dynaxtest::BoardProgram(request, vector, opll_address)}},
          .roms = {{"code", "prog.bin"}}, .code = dynaxtest::kToneCode};
}

// The tones of every chip of those boards, each in a band of its own.
constexpr boardtest::ToneCheck kDynaxOpll = {.hz = dynaxtest::kToneHz, .lo_hz = 100, .hi_hz = 600};
const boardtest::ToneCheck kDynaxPsg = {.hz = 1789772.0 / (16.0 * kDynaxPsgPeriod), .lo_hz = 1200, .hi_hz = 1600};
// (between the YM2413 tone's second and third harmonics).
const boardtest::ToneCheck kDynaxOki = chipvoice::Band(chipvoice::OkiTone(7747.0), 940, 1000);

// A Video System board's sound program, played with its tone code.
boardtest::CatalogueTitle VsTitle(const std::vector<uint8_t>& program) {
  return Z80Title(program, vstest::kToneCode);
}

constexpr boardtest::ToneCheck kDynaxTone = {.hz = dynaxtest::kToneHz, .lo_hz = 100, .hi_hz = 4000};

// A Dynax Z80 board with every chip sounding through its ports: the
// program of dynaxtest::BoardProgram whose interrupt, once the tone code
// has come, calls a routine at 3000h (clear of the game code the board
// patches) that keys the YM2413 at `opll` and, on boards that have them,
// the PSG's tone A (register port `psg`, data port `psg_data`) and the
// MSM6295's phrase (port `oki`), once.
struct DynaxPorts {
  uint16_t request;
  uint8_t vector, opll;
  int psg = -1, psg_data = -1, oki = -1;
};
boardtest::CatalogueTitle DynaxAllTitle(const DynaxPorts& d) {
  constexpr uint16_t kChips = 0x3000, kOnce = 0x6010;
  const uint16_t code = dynaxtest::kCodeRam, calls = dynaxtest::kCallsRam, frames = dynaxtest::kFramesRam;
  boardtest::Image p(0x10000);
  p.at(d.vector).word_le(0x0100);
  // PUSH AF / PUSH HL / LD HL,frames / INC (HL) / LD A,(code) / CP tone /
  // CALL Z,chips / POP HL / POP AF / EI / RETI
  p.at(0x0100).emit({0xF5, 0xE5, 0x21, uint8_t(frames), uint8_t(frames >> 8), 0x34, 0x3A, uint8_t(code),
                     uint8_t(code >> 8), 0xFE, dynaxtest::kToneCode, 0xCC, uint8_t(kChips), uint8_t(kChips >> 8),
                     0xE1, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(d.request).emit({0xCD, 0x00, 0x0C, 0xC9});
  p.at(0x0C00).emit({0x32, uint8_t(code), uint8_t(code >> 8), 0x21, uint8_t(calls), uint8_t(calls >> 8), 0x34, 0xC9});
  std::vector<uint8_t> body = boardtest::Z80WritesOut(boardtest::OpllToneWrites(), d.opll, uint8_t(d.opll + 1));
  if (d.psg >= 0)
    body = chipvoice::Cat(body, boardtest::Z80WritesOut(boardtest::AyToneWrites(kDynaxPsgPeriod), uint8_t(d.psg),
                                                        uint8_t(d.psg_data)));
  if (d.oki >= 0) body = chipvoice::Cat(body, chipvoice::Z80Out(chipvoice::OkiStartBytes(), uint8_t(d.oki)));
  p.at(kChips).emit(chipvoice::Z80Once(kOnce, body)).emit({0xC9});
  boardtest::CatalogueTitle t{.members = {{"prog.bin", p.bytes}}, .roms = {{"code", "prog.bin"}},
                              .code = dynaxtest::kToneCode};
  return d.oki >= 0 ? chipvoice::WithOkiRom(t) : t;
}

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
      // Every chip of the Dynax Z80 boards through each board's ports: the
      // YM2413 (440 Hz), the PSG (1,398 Hz) and the MSM6295 (7,747 samples
      // a second, 968 Hz).
      {"dynax", "hanakanz", [] { return DynaxAllTitle({0x0BC8, 0xE0, 0xA0, -1, -1, 0xC0}); }, kDynaxOpll, "all", 0,
       {kDynaxOki}},
      {"dynax", "hginga", [] { return DynaxAllTitle({0x0C20, 0xF8, 0x22, 0x28, 0x26}); }, kDynaxOpll, "all", 0,
       {kDynaxPsg}},
      {"dynax", "hgokou", [] { return DynaxAllTitle({0x0CD2, 0xF8, 0x82, 0x88, 0x86, 0x80}); }, kDynaxOpll, "all", 0,
       {kDynaxPsg, kDynaxOki}},
      {"dynax", "hgokbang", [] { return DynaxAllTitle({0x0C5D, 0xF8, 0x22, 0x28, 0x26, 0x20}); }, kDynaxOpll, "all",
       0, {kDynaxPsg, kDynaxOki}},
      {"dynax", "jongtei", [] { return DynaxAllTitle({0x0DB6, 0xE0, 0x80, -1, -1, 0xA0}); }, kDynaxOpll, "all", 0,
       {kDynaxOki}},
      {"dynax", "sryudens", [] { return DynaxAllTitle({0x0D60, 0xF8, 0x02, 0x04, 0x05, 0x00}); }, kDynaxOpll, "all",
       0, {kDynaxPsg, kDynaxOki}},
      {"dynax", "hparadis", [] { return DynaxAllTitle({0x0CE4, 0xEE, 0x60, -1, -1, 0x40}); }, kDynaxOpll, "all", 0,
       {kDynaxOki}},
      {"dynax", "mjchuuka", [] { return DynaxAllTitle({0x0C9E, 0xF8, 0xA0, 0xE0, 0xE1, 0x80}); }, kDynaxOpll, "all",
       0, {kDynaxPsg, kDynaxOki}},
      {"dynax", "mjschuka", [] { return DynaxAllTitle({0x0C4A, 0xF8, 0x78, 0x70, 0x71, 0x74}); }, kDynaxOpll, "all",
       0, {kDynaxPsg, kDynaxOki}},
      {"dynax", "dtoyoken", [] { return DynaxAllTitle({0x0D70, 0xF8, 0x92, 0x94, 0x95, 0x90}); }, kDynaxOpll, "all",
       0, {kDynaxPsg, kDynaxOki}},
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
