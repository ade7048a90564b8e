// Tone rows of the PC machines' players (drivers/pcmachines), the consoles'
// (drivers/pcengine, drivers/snes) and the small arcade families whose
// boards live in other families' folders or in their own (cave, marble,
// sanritsu, technosoft, wintechno, woodplace).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/banpresto/airgallet_driver.h"
#include "drivers/dataeast/karnov_driver.h"
#include "drivers/face/sandscorpion_driver.h"
#include "drivers/technosoft/hyperduel_driver.h"
#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/cave/cave68k_fixture.h"
#include "tests/drivers/cave/donpachi_fixture.h"
#include "tests/drivers/pcengine/hes_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/sanritsu/jantotsu_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/technosoft/hyperduel_fixture.h"
#include "tests/sound/chips/snesapu/fake_snesapu.h"

namespace tonetable {

namespace {

// dfeveron's game: its command loop's second routine keys voice 0 of the
// YMZ280B on the looping square.
boardtest::CatalogueTitle Cave68kTitle() {
  const cave68ktest::Board& b = cave68ktest::kBoards[0];
  std::vector<boardtest::Rom> roms;
  std::vector<boardtest::Member> members =
      cave68ktest::Files(b, cave68ktest::Game(b, cave68ktest::LoopAddress(b.name), true), roms);
  return {.members = std::move(members), .roms = std::move(roms), .code = 0x10};
}

// DonPachi's request routine starts phrase 1 of the first MSM6295.
boardtest::CatalogueTitle DonPachiTitle() {
  return {.members = {{"game.bin", donpachitest::GameFile(true)},
                      {"pcm1.bin", donpachitest::PhraseRom()},
                      {"pcm2.bin", donpachitest::Pages(48, 0x41)}},
          .roms = {{"code", "game.bin"}, {"pcm1", "pcm1.bin"}, {"pcm2", "pcm2.bin"}},
          .code = 0x10};
}

// Hyper Duel's four interleaved ROMs; the sound program they upload keys
// the YM2151 as it starts. Code 21 is an effect, queued in the ring the
// program leaves unread.
boardtest::CatalogueTitle HyperDuelTitle() {
  using hyperdueltest::kSliceBase;
  const auto roms = hyperdueltest::SplitRoms(hyperdueltest::MainSlice());
  return {.members = {{"a.bin", roms[0]}, {"b.bin", roms[1]}, {"c.bin", roms[2]}, {"d.bin", roms[3]}},
          .roms = {{"code", "a.bin", kSliceBase},
                   {"code", "b.bin", kSliceBase + 2},
                   {"code", "c.bin", kSliceBase + 4},
                   {"code", "d.bin", kSliceBase + 6}},
          .code = 21};
}

// Magical Error uploads its sound program from 68088h, the bytes of two
// ROMs interleaved; the program keys the YM2413 at 800001h/800003h as it
// starts and loops (SSP 3F00h, PC 0100h).
boardtest::CatalogueTitle MagicalErrorTitle() {
  boardtest::Image s(0x1000);
  s.long_be(0x3F00).long_be(0x0100);
  s.at(0x0100);
  for (const auto& [reg, value] : boardtest::OpllToneWrites()) {
    s.words({0x13FC, reg}).long_be(0x800001);
    s.words({0x13FC, value}).long_be(0x800003);
  }
  s.words({0x60FE});  // BRA.S *
  constexpr uint32_t kProgram = 0x68088;
  return {.members = {{"even.bin", s.Half(true, s.bytes.size() / 2)}, {"odd.bin", s.Half(false, s.bytes.size() / 2)}},
          .roms = {{"code", "even.bin", kProgram}, {"code", "odd.bin", kProgram + 1}},
          .code = 21};
}

constexpr uint16_t kSpcPitchOne = 0x0080, kSpcPitchTwo = 0x0100;

// A Karnov-family 6502 program: the NMI reads the latch and, for 10h,
// writes the tone to the chip at `reg`/`data` (PHA / LDA latch / CMP #10h /
// BEQ tone / JMP done / tone: writes / done: PLA / RTI); the IRQ stays
// masked.
boardtest::CatalogueTitle KarnovBoardTitle(uint16_t latch, const std::vector<std::pair<uint8_t, uint8_t>>& writes,
                                           uint16_t reg, uint16_t data) {
  boardtest::Image p = m6502test::Program(0x8000, 0x8100, 0x8400, false);
  const std::vector<uint8_t> tone = m6502test::WritesStore(writes, reg, data);
  const uint16_t done = static_cast<uint16_t>(0x8100 + 11 + tone.size());
  p.at(0x8100).emit({0x48, 0xAD, uint8_t(latch), uint8_t(latch >> 8), 0xC9, 0x10, 0xF0, 0x03, 0x4C, uint8_t(done),
                     uint8_t(done >> 8)});
  p.emit(tone).emit({0x68, 0x40});
  p.at(0x8400).emit({0x40});
  return {.members = {{"sound.bin", p.bytes}}, .roms = {{"code", "sound.bin", 0}}, .code = 0x10};
}

// Two snapshots in the SPC layout, each an item at its code; the stand-in
// sound library plays voice 0 at the snapshot's pitch.
boardtest::CatalogueTitle SpcTitle() {
  auto bytes = [](uint16_t pitch) {
    const std::string s = snesfake::Snapshot(pitch);
    return std::vector<uint8_t>(s.begin(), s.end());
  };
  return {.members = {{"one.spc", bytes(kSpcPitchOne)}, {"two.spc", bytes(kSpcPitchTwo)}},
          .roms = {{"data", "one.spc", 1}, {"data", "two.spc", 2}}, .code = 2};
}

}  // namespace

std::vector<Row> RowsPcConsoles() {
  return {
      // The CAVE 68000 boards' YMZ280B square (dfeveron stands for them);
      // DonPachi's phrase of 16 samples a period at its first MSM6295's
      // 8,007 Hz.
      {"cave", "dfeveron", &Cave68kTitle, {.hz = cave68ktest::kSquareHz, .lo_hz = 50, .hi_hz = 4000}},
      {"cave", "donpachi", &DonPachiTitle, {.hz = 8007.0 / 16, .hi_hz = 2000}},
      // Hotdog Storm's NMI takes the code's low byte from port 40h and keys
      // the YM2203 at ports 50h/51h.
      {"marble", "hotdogst",
       [] {
         return Z80Title(boardtest::Z80NmiProgram(0x10000, 0xFFF0, {0xDB, 0x40}, 0x10,
                                                  boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x50, 0x51)));
       },
       {.hz = boardtest::OpnToneHz(AirGalletDriver::kFmClock)}},
      // Jantotsu's command loop hands the effect code to the game's effect
      // routine, which starts the long sample: ADPCM steps up and down in
      // turn, a square at half the MSM5205's 6 kHz.
      {"sanritsu", "jantotsu",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"game.bin", jantotsufix::GameProgram()}, {"voice.bin", jantotsufix::LoudAdpcm()}},
             .roms = {{"code", "game.bin"}, {"adpcm", "voice.bin"}}, .code = jantotsufix::kLongSample};
       },
       {.hz = 3000.0, .lo_hz = 1000, .hi_hz = 5000}},
      {"technosoft", "hyperduel", &HyperDuelTitle, {.hz = boardtest::OpmToneHz(HyperDuelDriver::kOpmClock)}},
      {"technosoft", "magerror", &MagicalErrorTitle,
       {.hz = 440.0 * HyperDuelDriver::kOpllClock / 3579545.0}},
      // Magical Cat's NMI reads port 80h (the boot's EFh first) and keys the
      // YMF286's FM tone at E000h/E001h.
      {"wintechno", "mcatadv",
       [] {
         return Z80Title(boardtest::Z80NmiProgram(0x40000, 0xE000, {0xDB, 0x80}, 0x10,
                                                  boardtest::Z80WritesStore(neogeotest::FmToneWrites(), 0xE000, 0xE001)));
       },
       {.hz = neogeotest::FmHz() * SandScorpionDriver::kOpnbClock / 8000000.0}},
      // Fire Trap's latch is at 3400h and its YM3526 at 1000h; The Deep's
      // latch at 3000h and its YM2203, at twice the Karnov boards' clock, at
      // 0800h.
      {"woodplace", "firetrap",
       [] { return KarnovBoardTitle(0x3400, boardtest::OplToneWrites(), 0x1000, 0x1001); },
       {.hz = boardtest::OplToneHz(KarnovDriver::kOplClock)}},
      {"woodplace", "thedeep",
       [] { return KarnovBoardTitle(0x3000, boardtest::OpnToneWrites(), 0x0800, 0x0801); },
       {.hz = boardtest::OpnToneHz(2.0 * KarnovDriver::kOpnClock)}},
      // The HES rip's init keys PSG channel 1 for song 1A5h; the SPC title
      // plays its second snapshot.
      {"pcengine", "hes",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"rip.hes", hestest::HesFile(hestest::DataBlock(), 0, hestest::kDataSize)}},
             .roms = {{"code", "rip.hes", 0}}, .code = 0x1A5};
       },
       {.hz = hestest::kToneHz, .skip = 0.4, .fft = 32768}},
      {"snes", "spc", &SpcTitle, {.hz = snesfake::ToneHz(kSpcPitchTwo), .lo_hz = 0}},
  };
}

}  // namespace tonetable
