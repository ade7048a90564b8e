// Tone rows of the PC machines' players (drivers/pcmachines), the consoles'
// (drivers/pcengine, drivers/snes) and the small arcade families whose
// boards live in other families' folders or in their own (cave, marble,
// sanritsu, technosoft, wintechno, woodplace). The PC machines play the
// assembled programs of tests/drivers/pcmachines/programs: their own
// players on every board, and on each DOS the resident .COM whose data file
// names the chip.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "drivers/banpresto/airgallet_driver.h"
#include "drivers/dataeast/karnov_driver.h"
#include "drivers/face/sandscorpion_driver.h"
#include "drivers/pcmachines/riverh98_driver.h"
#include "drivers/technosoft/hyperduel_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/cave/cave68k_fixture.h"
#include "tests/drivers/cave/donpachi_fixture.h"
#include "tests/drivers/dataeast/karnov_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/pcengine/hes_fixture.h"
#include "tests/drivers/pcmachines/dos_tone_fixture.h"
#include "tests/drivers/pcmachines/player_fixture.h"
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

// A Karnov-family board's title: its NMI tone program (karnov_fixture.h)
// for the latch and the chip at `reg`/`data`.
boardtest::CatalogueTitle KarnovBoardTitle(uint16_t latch, const std::vector<std::pair<uint8_t, uint8_t>>& writes,
                                           uint16_t reg, uint16_t data) {
  return {.members = {{"sound.bin", karnovtest::NmiToneProgram(latch, writes, reg, data)}},
          .roms = {{"code", "sound.bin", 0}}, .code = karnovtest::kToneCode};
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

// A PC machine's player program at 600h, played with song 5: channel 1 at
// F-number 1040, block 5 of the chip at the board's OPN ports, or the
// AdLib's YM3812.
boardtest::CatalogueTitle PlayerTitle(const char* program, bool opl = false) {
  return {.members = pcplayertest::PlayerMembers(program, opl), .roms = pcplayertest::PlayerItems(), .code = 5};
}
const boardtest::ToneCheck kPlayerOpn = {.hz = pcplayertest::OpnHz(pcplayertest::kFnum, 5), .hi_hz = 4000};
const boardtest::ToneCheck kPlayerOpl = {.hz = dostone::OplHz(5), .hi_hz = 4000};
// The SOUND ORCHESTRA V's Y8950 runs at the YM2203's clock.
constexpr double kY8950Clock = 3993600.0;
const boardtest::ToneCheck kPlayerY8950 = {.hz = dostone::OplHz(5, kY8950Clock), .hi_hz = 4000};

// A DOS player's title: the DOS boots, its shell line starts the .COM, and
// code 2's console text keys block 5 at the chip the data file names.
boardtest::CatalogueTitle DosOpnTitle(uint16_t address_port = 0x188, uint16_t data_port = 0x18A) {
  return {.members = pcplayertest::DosOpnMembers(address_port, data_port), .roms = pcplayertest::DosOpnItems(),
          .code = 2};
}
boardtest::CatalogueTitle DosAdLibTitle() {
  return {.members = pcplayertest::DosAdLibMembers(), .roms = pcplayertest::DosAdLibItems(), .code = 2};
}
// The boot takes a while before the song's text reaches the program.
const boardtest::ToneCheck kDosOpn = {.hz = dostone::OpnHz(5), .skip = 0.3, .hi_hz = 4000};
const boardtest::ToneCheck kDosOpl = {.hz = dostone::OplHz(5), .skip = 0.3, .hi_hz = 4000};

// The same program on another chip: its data file, and code 2's text.
boardtest::CatalogueTitle DosChipTitle(const std::vector<uint8_t>& data, const std::string& key,
                                       std::vector<std::pair<std::string, int>> options = {}) {
  return {.members = {{"TONE.COM", pcplayertest::ProgramFile("dos_tone")}, {"CHIP.DAT", data}},
          .roms = {{"file", "TONE.COM", 0x1000}, {"file", "CHIP.DAT", 5}, {"conin", key, 2}, {"shell", "tone", 0}},
          .options = std::move(options),
          .code = 2};
}
// An OPL elsewhere than the AdLib's ports.
boardtest::CatalogueTitle DosOplTitle(uint16_t address_port, uint16_t data_port) {
  return DosChipTitle(dostone::OplDataAt(address_port, data_port), dostone::OplKeyText(5));
}

// A chip the programs reach by (register, value) pairs: its ports, the
// pairs that set it up, key its tone and stop it.
using Pairs = std::vector<std::pair<uint8_t, uint8_t>>;
struct PairsChip {
  uint16_t address_port, data_port;
  Pairs setup, key, stop;
};

// On a DOS machine: the data file sets the chip up and holds the stop;
// code 2's text keys it.
boardtest::CatalogueTitle DosPairsTitle(const PairsChip& c, std::vector<std::pair<std::string, int>> options = {}) {
  return DosChipTitle(dostone::ChipData(c.address_port, c.data_port, c.setup, c.stop), dostone::PairsText(c.key),
                      std::move(options));
}

// On a machine's own player (programs/pairs_player*.s): song 5 names the
// ports, then the stop's pairs, then the select's.
boardtest::CatalogueTitle PairsPlayerTitle(const char* program, const PairsChip& c,
                                           std::vector<std::pair<std::string, int>> options = {}) {
  Pairs select = c.setup;
  select.insert(select.end(), c.key.begin(), c.key.end());
  return {.members = {{"player.bin", pcplayertest::ProgramFile(program)},
                      {"song5.bin", dostone::ChipData(c.address_port, c.data_port, c.stop, select)}},
          .roms = {{"code", "player.bin", 0x600}, {"bgm", "song5.bin", 5}},
          .options = std::move(options),
          .code = 5};
}

// The PC-9801's beep: port 35h's bit 3 clear turns it on, and 8253 counter
// 1 (3FDBh, low then high as at power-on) divides the 8 MHz family's
// 2,457,600 Hz (the "cpuclock" option chooses the family) by 1000.
const PairsChip kPc98Beep = {0x35, 0x3FDB, {}, {{0x00, 0xE8}, {0x00, 0x03}}, {{0x08, 0x00}}};
const std::vector<std::pair<std::string, int>> kPc98BeepClock = {{"cpuclock", 2457600}};
constexpr double kPc98BeepHz = 2457600.0 / 1000;

// The AMD-98's PSG B (address latch D9h, data DBh, the board's last port):
// tone 3, which plays on the left, alone at full level and period 100h of
// the board's 2 MHz: 2,000,000 / (16 x 256) Hz.
const PairsChip kAmd98 = {0xD9, 0xDB, {{0x07, 0x3B}, {0x0A, 0x0F}}, {{0x04, 0x00}, {0x05, 0x01}}, {{0x0A, 0x00}}};
constexpr double kAmd98Hz = 2000000.0 / (16 * 0x100);

// The PC/AT's speaker: port 61h's gate and data bits on, 8253 counter 2
// (42h) dividing 1,193,182 Hz by 1193.
const PairsChip kPcAtBeep = {0x61, 0x42, {}, {{0x03, 0xA9}, {0x03, 0x04}}, {{0x01, 0x00}}};
constexpr double kPcAtBeepHz = 1193182.0 / 1193;

// The Game Blaster's first SAA1099 (address 221h, data 220h): channel 0 at
// full amplitude, octave 4, the sound on; the key sets frequency 80h and
// enables the channel: clock / 512 x 2^4 / (511 - 80h).
const PairsChip kGameBlaster = {0x221, 0x220, {{0x00, 0xFF}, {0x10, 0x04}, {0x1C, 0x01}},
                                {{0x08, 0x80}, {0x14, 0x01}}, {{0x14, 0x00}}};
constexpr double kGameBlasterHz = 7159090.0 / 512 * 16 / (511 - 0x80);

// An SN76489 at one port (the Tandy's C0h, the PS/1's 205h): tone 0 at
// period 254, full level (the last byte written twice, as pairs go).
PairsChip Dcsg(uint16_t port) {
  const std::vector<uint8_t> b = boardtest::Sn76489ToneBytes(254);
  return {port, port, {}, {{b[0], b[1]}, {b[2], b[2]}}, {{0x9F, 0x9F}}};
}
double DcsgHz(double clock) { return clock / (32.0 * 254); }


// The RIVER HILL game's play entry copies song 5 and keys its note from the
// YM2608's timer A.
boardtest::CatalogueTitle RiverHillTitle() {
  return {.members = {{"game.bin", pcplayertest::RiverHillGame(RiverH98::kBurai)},
                      {"song5.bin", pcplayertest::RiverHillSong(pcplayertest::kFnum, 5, 0x55)}},
          .roms = {{"code", "game.bin", 0}, {"bgm", "song5.bin", 5}},
          .code = 5};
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
      // Hotdog Storm's MSM6295 at port 60h, 15,151 samples a second, its
      // window filled from banks 0 and 1 (port 70h) first.
      {"marble", "hotdogst",
       [] {
         return chipvoice::WithOkiRom(Z80Title(boardtest::Z80NmiProgram(
                                          0x10000, 0xFFF0, {0xDB, 0x40}, 0x10,
                                          chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x50, 0x51),
                                                         chipvoice::Cat(chipvoice::Z80Out({0x10}, 0x70),
                                                                        chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x60))))),
                                      "pcm");
       },
       {.hz = boardtest::OpnToneHz(AirGalletDriver::kFmClock), .hi_hz = 1200}, "", 0, {chipvoice::OkiTone(15151.0)}},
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
      // The PC-9801 player on its boards: the 26K's YM2203, the YM2608 of the
      // SPEAK BOARD, of the 86 board (its PCM beside) and of the OTOMICHAN
      // boards (their YM3438s beside), the SXM-F's YMF288 and the SOUND
      // ORCHESTRA's YM2203 (a YM3812 beside) at 188h/18Ah. The SOUND
      // ORCHESTRA V's YM2203 is wired to the right alone, so its Y8950
      // plays, at the YM2203's 3.9936 MHz; the SOUND BLASTER16's YMF262 and
      // the beep have programs of their own.
      {"pc98vx", "opn", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc98vx", "opna", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc98vx", "86", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc98vx", "otomichan", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc98vx", "86+otomix2", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc98vx", "opn3l", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc98vx", "soundorchestra", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc98vx", "soundorchestrav", [] { return PlayerTitle("opl_player_98y", true); }, kPlayerY8950},
      {"pc98vx", "soundblaster16", [] { return PlayerTitle("opl_player_98sb", true); }, kPlayerOpl},
      {"pc98vx", "beep", [] { return PairsPlayerTitle("pairs_player", kPc98Beep, kPc98BeepClock); },
       {.hz = kPc98BeepHz}},
      {"pc98vx", "amd", [] { return PairsPlayerTitle("pairs_player", kAmd98); }, {.hz = kAmd98Hz}},
      // The PC-9821 runs the same programs on the IA-32 core, on its own
      // boards.
      {"pc9821", "opn", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc9821", "opna", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc9821", "86", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc9821", "otomichan", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc9821", "86+otomix2", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc9821", "opn3l", [] { return PlayerTitle("opn_player"); }, kPlayerOpn},
      {"pc9821", "soundblaster16", [] { return PlayerTitle("opl_player_98sb", true); }, kPlayerOpl},
      {"pc9821", "beep", [] { return PairsPlayerTitle("pairs_player", kPc98Beep, kPc98BeepClock); },
       {.hz = kPc98BeepHz}},
      // The PC-88VA's build keys its YM2203 or YM2608 at 44h/45h.
      {"pc88va", "opn", [] { return PlayerTitle("opn_player_va"); }, kPlayerOpn},
      {"pc88va", "opna", [] { return PlayerTitle("opn_player_va"); }, kPlayerOpn},
      // The PC/AT's build keys the AdLib's YM3812 at 388h/389h, where the
      // SOUND BLASTER PRO has its first YM3812 and the SOUND BLASTER16 its
      // YMF262's first bank; the other cards through the pairs player.
      {"pcat", "adlib", [] { return PlayerTitle("opl_player_at", true); }, kPlayerOpl},
      {"pcat", "soundblasterpro", [] { return PlayerTitle("opl_player_at", true); }, kPlayerOpl},
      {"pcat", "soundblaster16", [] { return PlayerTitle("opl_player_at", true); }, kPlayerOpl},
      {"pcat", "gameblaster", [] { return PairsPlayerTitle("pairs_player_at", kGameBlaster); }, {.hz = kGameBlasterHz}},
      {"pcat", "tandy", [] { return PairsPlayerTitle("pairs_player_at", Dcsg(0xC0)); }, {.hz = DcsgHz(3579545.0)}},
      {"pcat", "ps1", [] { return PairsPlayerTitle("pairs_player_at", Dcsg(0x205)); }, {.hz = DcsgHz(4000000.0)}},
      {"pcat", "beep", [] { return PairsPlayerTitle("pairs_player_at", kPcAtBeep); }, {.hz = kPcAtBeepHz}},
      // The RIVER HILL games (burai stands for rashin, whose path is the
      // same).
      {"pc98", "burai", &RiverHillTitle, kPlayerOpn},
      // The DOS players on each machine and board: the chip at the OPN
      // ports, the Y8950, the YMF262, the beep.
      {"pc98dos", "opn", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc98dos", "opna", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc98dos", "86", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc98dos", "otomichan", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc98dos", "86+otomix2", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc98dos", "opn3l", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc98dos", "soundorchestra", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc98dos", "soundorchestrav", [] { return DosOplTitle(0x18C, 0x18E); },
       {.hz = dostone::OplHz(5, kY8950Clock), .skip = 0.3, .hi_hz = 4000}},
      {"pc98dos", "soundblaster16", [] { return DosOplTitle(0x20D2, 0x21D2); }, kDosOpl},
      {"pc98dos", "beep", [] { return DosPairsTitle(kPc98Beep, kPc98BeepClock); }, {.hz = kPc98BeepHz, .skip = 0.3}},
      {"pc98dos", "amd", [] { return DosPairsTitle(kAmd98); }, {.hz = kAmd98Hz, .skip = 0.3}},
      {"pc9821dos", "opn", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc9821dos", "opna", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc9821dos", "86", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc9821dos", "otomichan", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc9821dos", "86+otomix2", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc9821dos", "opn3l", [] { return DosOpnTitle(); }, kDosOpn},
      {"pc9821dos", "soundblaster16", [] { return DosOplTitle(0x20D2, 0x21D2); }, kDosOpl},
      {"pc9821dos", "beep", [] { return DosPairsTitle(kPc98Beep, kPc98BeepClock); }, {.hz = kPc98BeepHz, .skip = 0.3}},
      {"pc88vados", "opn", [] { return DosOpnTitle(0x44, 0x45); }, kDosOpn},
      {"pc88vados", "opna", [] { return DosOpnTitle(0x44, 0x45); }, kDosOpn},
      // The PC/AT's DOS player on the AdLib and the SOUND BLASTERs' OPLs, the
      // Game Blaster, the Tandy's and the PS/1's SN76489 and the speaker.
      {"pcatdos", "adlib", &DosAdLibTitle, kDosOpl},
      {"pcatdos", "soundblasterpro", &DosAdLibTitle, kDosOpl},
      {"pcatdos", "soundblaster16", &DosAdLibTitle, kDosOpl},
      {"pcatdos", "gameblaster", [] { return DosPairsTitle(kGameBlaster); }, {.hz = kGameBlasterHz, .skip = 0.3}},
      {"pcatdos", "tandy", [] { return DosPairsTitle(Dcsg(0xC0)); }, {.hz = DcsgHz(3579545.0), .skip = 0.3}},
      {"pcatdos", "ps1", [] { return DosPairsTitle(Dcsg(0x205)); }, {.hz = DcsgHz(4000000.0), .skip = 0.3}},
      {"pcatdos", "beep", [] { return DosPairsTitle(kPcAtBeep); }, {.hz = kPcAtBeepHz, .skip = 0.3}},
  };
}

}  // namespace tonetable
