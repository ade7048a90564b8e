// Tone rows of the home computers' and consoles' players (drivers/fm7,
// drivers/pc88, drivers/sharp, drivers/nintendo's NSF and GBS player): the
// programs of their own tests, with the song items and options a user's
// title list gives them.
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/fm7/fm7_fixture.h"
#include "tests/drivers/pc88/pc88_fixture.h"
#include "tests/drivers/sharp/x1_fixture.h"
#include "tests/drivers/sharp/x68k_fixture.h"
#include "tests/players/nesgb/gbs_image.h"
#include "tests/players/nesgb/nsf_image.h"

namespace tonetable {

namespace {

// The FM-7 programs sit at 1000h, where init_pc starts them.
boardtest::CatalogueTitle Fm7Title(const std::vector<uint8_t>& program) {
  return {.members = {{"prog.bin", program}}, .roms = {{"code", "prog.bin", 0x1000}},
          .options = {{"init_pc", 0x1000}}, .code = 1};
}

// The Falcom program runs from its reset vector and takes song 1 of part 1;
// with `psg` it plays the PSG song on the PSG.
boardtest::CatalogueTitle FalcomTitle(bool psg = false) {
  fm7test::Asm program = fm7test::FalcomProgram(psg);
  return {.members = {{"prog.bin", program.Build(0x1000, 0x1200)},
                      {"vec.bin", program.Build(0xFFFE, 0x10000)},
                      {"song1.bin", psg ? fm7test::FalcomPsgSong() : fm7test::FalcomSong()}},
          .roms = {{"code", "prog.bin", 0x1000}, {"code", "vec.bin", 0xFFFE}, {"bgm", "song1.bin", 1}},
          .code = 0x1010};
}

// The PC-8801 program polls port 00h and keys the chip at `chip` from song
// 5, which the request copies to 4000h.
boardtest::CatalogueTitle Pc88Title(const std::vector<uint8_t>& song, uint8_t chip = 0x44,
                                    std::vector<std::pair<std::string, int>> options = {}) {
  return {.members = {{"prog.bin", pc88test::Pc88Program(0xC0, 0x00, chip)}, {"song.bin", song}},
          .roms = {{"code", "prog.bin", 0}, {"bgm", "song.bin", 5}}, .options = std::move(options), .code = 5};
}

// (register, value) pairs ended by FFh, as the PC-8801 program sends them.
std::vector<uint8_t> Pc88Song(const std::vector<std::pair<uint8_t, uint8_t>>& writes) {
  std::vector<uint8_t> song;
  for (const auto& [reg, value] : writes) song.insert(song.end(), {reg, value});
  song.push_back(0xFF);
  return song;
}

// The PC-8801-10's second AY-3-8910 (ports A2h/A3h, the left side; the
// first is on the right): channel A at period 100h.
constexpr uint16_t kPc88PsgPeriod = 0x100;

// The X1 programs sit at 0; the FM program takes song 5.
boardtest::CatalogueTitle X1Title(const std::vector<uint8_t>& program, bool song,
                                  std::vector<std::pair<std::string, int>> options = {}) {
  boardtest::CatalogueTitle t{.members = {{"prog.bin", program}}, .roms = {{"code", "prog.bin", 0}},
                              .options = std::move(options), .code = song ? 5 : 1};
  if (song) {
    t.members.push_back({"song5.bin", x1test::ToneSong()});
    t.roms.push_back({"bgm", "song5.bin", 5});
  }
  return t;
}

// An NSF whose init keys the first pulse at timer 253: 1,789,772.7 / (16 x
// 254) Hz, duty 50 %.
boardtest::CatalogueTitle NsfTitle() {
  nsftest::NsfImage image;
  image.at(0x8000, nsftest::Writes({{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0xFD}, {0x4003, 0x00}}));
  image.at(0x8080, {nsftest::RTS});
  return {.members = {{"song.nsf", image.bytes()}}, .roms = {{"code", "song.nsf"}}, .code = 0};
}

}  // namespace

std::vector<Row> RowsMachines() {
  return {
      // The FM77AV's Open selects the OPN's half prescaler; the FM-7 plays
      // the PSG; the Falcom program keys the OPN at its full prescaler.
      {"fm77av", "generic", [] { return Fm7Title(fm7test::Fm77avProgram()); }, {.hz = fm7test::Fm77avHz()}},
      {"fm7", "generic", [] { return Fm7Title(fm7test::Fm7PsgProgram()); }, {.hz = fm7test::kPsgHz}},
      {"mucomfm", "ysav", [] { return FalcomTitle(); }, {.hz = fm7test::FalcomHz()}},
      {"mucomfm", "ys", [] { return FalcomTitle(); }, {.hz = fm7test::FalcomHz()}},
      {"fm77av", "xanadu", [] { return FalcomTitle(); }, {.hz = fm7test::FalcomHz()}},
      // The FM-7 Xanadu form has the PSG alone.
      {"fm7", "xanadu", [] { return FalcomTitle(true); }, {.hz = fm7test::kPsgHz}},
      // The PC-8801 models: the YM2203 of the mkIISR and the PC-8001mkIISR,
      // the FA's YM2608 with the clock and retrace interrupts on, the
      // PC-8801-11's YM2203 at A8h, the PC-8801-10's left AY-3-8910 at A2h and
      // HIBIKI's YM2151 at 88h.
      {"pc88", "opn", [] { return Pc88Title(pc88test::ToneSong()); }, {.hz = pc88test::ToneHz(), .lo_hz = 100, .hi_hz = 4000}},
      {"pc80sr", "opn", [] { return Pc88Title(pc88test::ToneSong()); }, {.hz = pc88test::ToneHz(), .lo_hz = 100, .hi_hz = 4000}},
      {"pc88", "opna",
       [] { return Pc88Title(pc88test::ToneSong(), 0x44, {{"use_rtc", 1}, {"use_vrtc", 1}}); },
       {.hz = pc88test::ToneHz(), .lo_hz = 100, .hi_hz = 4000}},
      {"pc88", "8801-11", [] { return Pc88Title(pc88test::ToneSong(), 0xA8); }, {.hz = pc88test::ToneHz(), .lo_hz = 100, .hi_hz = 4000}},
      {"pc88", "8801-10", [] { return Pc88Title(Pc88Song(boardtest::AyToneWrites(kPc88PsgPeriod)), 0xA2); },
       {.hz = 1996800.0 / (16.0 * kPc88PsgPeriod), .min_rms = 20.0}},
      {"pc88", "hibiki", [] { return Pc88Title(Pc88Song(boardtest::OpmToneWrites()), 0x88); },
       {.hz = boardtest::OpmToneHz(4000000.0)}},
      // The Falcom player restarts its start program for each code; part 1
      // is not in the archive.
      {"pc88", "xanadu",
       [] {
         return boardtest::CatalogueTitle{.members = {{"start.bin", pc88test::OldFalcomProgram()}},
                                          .roms = {{"code", "start.bin", pc88test::kFalcomStart}}, .code = 0x0101};
       },
       {.hz = pc88test::ToneHz(), .lo_hz = 100, .hi_hz = 4000}},
      // MUCOM88's mailbox program at C000h takes song 3 and keys the
      // YM2203.
      {"mucom88", "generic",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", pc88test::MailboxProgram(0xC000, 0xC010, 0x4000, 0x8F00)},
                         {"song.bin", pc88test::ToneSong()}},
             .roms = {{"code", "prog.bin", 0xC000}, {"bgm", "song.bin", 3}}, .code = 3};
       },
       {.hz = pc88test::ToneHz(), .lo_hz = 100, .hi_hz = 4000}},
      // The X1turboZ's YM2151 (one and two of them), the X1turbo's YM2149
      // played as PCM from the CTC's interrupt (8 kHz, a 4 kHz square) and
      // the YM2203 board.
      {"x1", "opm", [] { return X1Title(x1test::OpmProgram(), true); }, {.hz = boardtest::OpmToneHz(4000000.0)}},
      {"x1", "opmx2", [] { return X1Title(x1test::OpmProgram(), true); }, {.hz = boardtest::OpmToneHz(4000000.0)}},
      {"x1", "psg", [] { return X1Title(x1test::PsgProgram(), false, {{"use_psgpcm", 1}}); },
       {.hz = 4000.0, .lo_hz = 500.0}},
      {"x1", "opn", [] { return X1Title(x1test::OpnProgram(), false); }, {.hz = boardtest::OpnToneHz(4000000.0)}},
      // The X68000's mailbox program keys the YM2151 for code 1.
      {"x68k", "generic",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", x68ktest::GenericProgram()}},
                                          .roms = {{"code", "prog.bin", 0}}, .code = 1};
       },
       {.hz = boardtest::OpmToneHz(4000000.0)}},
      {"nes", "nsf", &NsfTitle, {.hz = 1789772.7272 / (16.0 * 254.0), .min_rms = 20.0}},
      {"gb", "gbs",
       [] {
         return boardtest::CatalogueTitle{.members = {{"song.gbs", gbstest::PulseImage().bytes()}},
                                          .roms = {{"code", "song.gbs"}}, .code = 0};
       },
       {.hz = gbstest::kPulseHz, .min_rms = 20.0}},
  };
}

}  // namespace tonetable
