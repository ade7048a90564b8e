// Tone rows of the boards in drivers/namco to drivers/sunsoft (but Sega).
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/namco/h8c352_driver.h"
#include "drivers/namco/s22_driver.h"
#include "drivers/nichibutsu/dacholer_driver.h"
#include "drivers/nichibutsu/nbmj8991_driver.h"
#include "drivers/nichibutsu/nbmj_single_opl2_driver.h"
#include "drivers/nics/nics_driver.h"
#include "drivers/sigma/akazukin_driver.h"
#include "drivers/suna/suna16_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/families/seta_x1_title.h"
#include "tests/drivers/namco/h8c352_fixture.h"
#include "tests/drivers/namco/m37710_asm.h"
#include "tests/drivers/namco/namco_fixture.h"
#include "tests/drivers/namco/s22_fixture.h"
#include "tests/drivers/namco/system86_fixture.h"
#include "tests/drivers/namco/tceptor_fixture.h"
#include "tests/drivers/nichibutsu/cop01_fixture.h"
#include "tests/drivers/nichibutsu/nbmj_single_fixture.h"
#include "tests/drivers/nintendo/popeye_fixture.h"
#include "tests/drivers/nmk/nmk68k_fixture.h"
#include "tests/drivers/nmk/nmk_fixture.h"
#include "tests/drivers/orca/zodiack_fixture.h"
#include "tests/drivers/psikyo/psikyo_fixture.h"
#include "tests/drivers/raizing/raizing_fixture.h"
#include "tests/drivers/seibu/seibu_program.h"
#include "tests/drivers/seta/atehate_fixture.h"
#include "tests/drivers/seta/hanaawase_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/suna/suna16_fixture.h"
#include "tests/drivers/sunsoft/shanghai3_fixture.h"

namespace tonetable {

namespace {

// The Seibu sound system in miniature (tests/drivers/seibu/seibu_program.h):
// the command interrupt reads both latches and keys the tone on the FM chip
// at 4008h/4009h for code 10h.
boardtest::CatalogueTitle SeibuSound(const seibutest::Writes& tone, int code = seibutest::kToneCode) {
  return {.members = {{"sound.bin", seibutest::CommandProgram(tone, {}, 0x4001, 0x4002)}},
          .roms = {{"code", "sound.bin"}}, .code = code};
}
// The same with the MSM6295 at `oki` (Raiden II's second at 6002h, its
// last) starting its phrase from `region` after the FM tone.
boardtest::CatalogueTitle SeibuSoundAndOki(const seibutest::Writes& tone, int code = seibutest::kToneCode,
                                           uint16_t oki = 0x6000, const char* region = "pcm") {
  return {.members = {{"sound.bin", seibutest::CommandProgram(tone, {}, 0x4001, 0x4002,
                                                              chipvoice::Z80Store(chipvoice::OkiStartBytes(), oki))},
                      {"pcm.bin", chipvoice::OkiPhraseRom()}},
          .roms = {{"code", "sound.bin"}, {region, "pcm.bin"}}, .code = code};
}
// The Seibu boards' MSM6295 plays 8,000 samples a second: its triangle at
// 1 kHz, above the FM tones.
const boardtest::ToneCheck kSeibuOki = chipvoice::OkiTone(8000.0);

using setax1::SetaX1Hz;
using setax1::SetaX1Title;

// The SNK dual-OPL board: the interrupt clears the status at F800h and takes
// the code at E000h; the tone goes to the chip whose address port is
// `chip` (E800h or F000h, its data port 400h above) and, with `second`, the
// tone an octave up to the other.
boardtest::CatalogueTitle SnkOplBoard(uint16_t chip, uint16_t second = 0) {
  std::vector<uint8_t> body = boardtest::Z80WritesStore(boardtest::OplToneWrites(), chip, uint16_t(chip + 0x400));
  if (second)
    body = chipvoice::Cat(body, boardtest::Z80WritesStore(chipvoice::OplToneOctaveUp(), second, uint16_t(second + 0x400)));
  return Z80Title(boardtest::Z80HandlerProgram(0xC000, 0xD000, false, {0x3A, 0x00, 0xE0}, 0x10, body,
                                               {0xAF, 0x32, 0x00, 0xF8}));
}
const boardtest::ToneCheck kSnkOpl = chipvoice::Band({.hz = boardtest::OplToneHz(4000000.0)}, 380, 500);
const boardtest::ToneCheck kSnkOplUp = chipvoice::Band({.hz = 2 * boardtest::OplToneHz(4000000.0)}, 780, 960);

// The Neo Geo's sound program keys the YM2610's FM tone and, for a while,
// an ADPCM-A sample (tests/drivers/snk/neogeo_fixture.h).
boardtest::CatalogueTitle NeoGeoBoard() {
  return {.members = {{"m1.bin", neogeotest::Program()}, {"v1.bin", neogeotest::AdpcmARom()}},
          .roms = {{"code", "m1.bin"}, {"adpcma", "v1.bin"}}, .code = 0x34};
}

// The Semicom boards poll F008h, where the code comes a byte at a time, and
// key the YM2151 at F000h/F001h (and, with `oki`, start the MSM6295 at
// F002h). Puzzle King swaps the 16 KB blocks in pairs, so its program is in
// both of the first two.
std::vector<uint8_t> SemicomPoller(bool oki = false) {
  std::vector<uint8_t> body = boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xF000, 0xF001);
  if (oki) body = chipvoice::Cat(body, chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xF002));
  return boardtest::Z80PollProgram(0x4000, 0xD7F0, {0x3A, 0x08, 0xF0}, 0x10, body);
}


// Akazukin's interrupt reads port 10h and keys an AY tone on the first PSG
// (ports 80h/81h) for code 10h.
//   0000  DI / LD SP,4800h / IM 1 / EI / JR $
//   0038  JP 0100h
//   0066  RETN
//   0100  IN A,(10h) / CP 10h / JR NZ,done / tone writes / done: EI / RETI
constexpr uint16_t kAkazukinAyPeriod = 218;  // 1,536,000 / (16 x 218) = 440.4 Hz
std::vector<uint8_t> AkazukinToneProgram() {
  boardtest::Image p(0x3000);
  p.emit({0xF3, 0x31, 0x00, 0x48, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xC3, 0x00, 0x01});
  p.at(0x0066).emit({0xED, 0x45});
  const std::vector<uint8_t> tone = boardtest::Z80WritesOut(boardtest::AyToneWrites(kAkazukinAyPeriod), 0x80, 0x81);
  p.at(0x0100).emit({0xDB, 0x10}).emit(boardtest::Z80IfA(0x10, tone)).emit({0xFB, 0xED, 0x4D});
  return p.bytes;
}

// A Nouryoku Koujou game: the level-4 routine (block B) calls 0x0007F0,
// which starts phrase 1 on MSM6295 #0 when the code word at 0x0F9C98 is
// 0x10 and then clears it.
boardtest::CatalogueTitle NouryokuTitle() {
  boardtest::Image p(0x80000);
  nmktest::Vectors(p, 0x0FFF00, 0x00238A, 4, 0x000484);
  p.at(0x0007F0).words({0x0C79, 0x0010, 0x000F, 0x9C98});  // CMPI.W #10h,0F9C98h
  p.words({0x6600, 0x0018});                                // BNE.W past the start
  nmktest::MoveWord(p, 0x81, 0x084000);
  nmktest::MoveWord(p, 0x10, 0x084000);
  p.words({0x4279, 0x000F, 0x9C98});  // CLR.W 0F9C98h
  p.words({0x4E75});
  return {.members = {{"even.bin", p.Half(true, p.bytes.size() / 2)},
                      {"odd.bin", p.Half(false, p.bytes.size() / 2)},
                      {"pcm1.bin", nmktest::PhraseBlock()}},
          .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm1", "pcm1.bin", 0}}, .code = 0x10};
}
// A Namco WSG game board's program: DI / LD SP,stack; then it ORs the
// `count` request bytes from `request` until one is set, and sets the WSG
// at `wsg` (register r at wsg + r) to the square of wave 0 on voice 0 at
// frequency 4806 (440 Hz at 96 kHz), full volume.
boardtest::CatalogueTitle WsgGameTitle(uint16_t stack, uint16_t request, int count, uint16_t wsg, int code) {
  boardtest::Image p(0x10000);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8)});
  const size_t loop = p.pc;
  p.emit({0xAF, 0x47});  // XOR A / LD B,A
  for (int i = 0; i < count; ++i) {
    const uint16_t at = uint16_t(request + i);
    p.emit({0x3A, uint8_t(at), uint8_t(at >> 8), 0xB0, 0x47});  // LD A,(at) / OR B / LD B,A
  }
  p.emit({0xB7, 0xCA, uint8_t(loop), uint8_t(loop >> 8)});  // OR A / JP Z,loop
  const std::vector<std::pair<uint8_t, uint8_t>> writes = {{0x05, 0}, {0x10, 0x6}, {0x11, 0xC}, {0x12, 0x2},
                                                           {0x13, 0x1}, {0x14, 0x0}, {0x15, 0xF}};
  for (const auto& [reg, value] : writes) {
    const uint16_t at = uint16_t(wsg + reg);
    p.emit({0x3E, value, 0x32, uint8_t(at), uint8_t(at >> 8)});
  }
  p.emit({0x18, 0xFE});
  std::vector<uint8_t> wave(512, 0);
  std::fill(wave.begin(), wave.begin() + 16, 0x0F);
  return {.members = {{"code.bin", p.bytes}, {"wave.bin", wave}}, .roms = {{"code", "code.bin"}, {"pcm", "wave.bin"}},
          .code = code};
}

}  // namespace

std::vector<Row> RowsNToS() {
  return {
      {"neogeo", "generic", &NeoGeoBoard, {.hz = neogeotest::FmHz(), .lo_hz = 400, .hi_hz = 500}},
      {"neogeo", "generic", &NeoGeoBoard,
       {.hz = neogeotest::AdpcmAHz(), .min_rms = 20.0, .lo_hz = 540, .hi_hz = 620}, "adpcma"},
      {"semicom", "hyperpac", [] { return Z80Title(SemicomPoller()); }, {.hz = boardtest::OpmToneHz(4000000.0)}},
      // ... and with the MSM6295 at F002h (7,575 samples a second) after the
      // YM2151.
      {"semicom", "hyperpac", [] { return chipvoice::WithOkiRom(Z80Title(SemicomPoller(true))); },
       {.hz = boardtest::OpmToneHz(4000000.0), .hi_hz = 800}, "oki", 0, {chipvoice::OkiTone(7575.0)}},
      // 4 in 1's poller also starts the MSM6295 at F002h (7,575 samples a
      // second).
      {"k1soft", "4in1boot",
       [] {
         std::vector<uint8_t> code = SemicomPoller(true);
         code.insert(code.end(), code.begin(), code.end());
         return chipvoice::WithOkiRom(Z80Title(code));
       },
       {.hz = boardtest::OpmToneHz(4000000.0), .hi_hz = 800}, "", 0, {chipvoice::OkiTone(7575.0)}},
      // The Seibu sound system with its YM3812, YM2151 and YM2203 boards;
      // Sengoku Mahjong latches the code's high byte first.
      {"seibu", "raiden", [] { return SeibuSoundAndOki(boardtest::OplToneWrites()); },
       {.hz = boardtest::OplToneHz(3579545.0), .hi_hz = 800}, "", 0, {kSeibuOki}},
      {"seibu", "raiden2", [] { return SeibuSoundAndOki(boardtest::OpmToneWrites(), seibutest::kToneCode, 0x6002, "pcm2"); },
       {.hz = boardtest::OpmToneHz(3579545.0), .hi_hz = 800}, "", 0, {kSeibuOki}},
      {"seibu", "deadang", [] { return SeibuSound(boardtest::OpnToneWrites()); },
       {.hz = boardtest::OpnToneHz(3579545.0)}},
      {"seibu", "popnrun", [] { return SeibuSound(boardtest::OpmToneWrites()); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"banpresto", "godzilla", [] { return SeibuSoundAndOki(boardtest::OpmToneWrites()); },
       {.hz = boardtest::OpmToneHz(3579545.0), .hi_hz = 800}, "", 0, {kSeibuOki}},
      {"tad", "toki", [] { return SeibuSoundAndOki(boardtest::OplToneWrites()); },
       {.hz = boardtest::OplToneHz(3579545.0), .hi_hz = 800}, "", 0, {kSeibuOki}},
      {"tad", "cabal", [] { return SeibuSound(boardtest::OpmToneWrites()); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"sigma", "sengokmj", [] { return SeibuSoundAndOki(boardtest::OplToneWrites(), 0x1000); },
       {.hz = boardtest::OplToneHz(3579545.0), .hi_hz = 800}, "", 0, {kSeibuOki}},
      {"success", "kothello", [] { return SeibuSound(boardtest::OpnToneWrites()); },
       {.hz = boardtest::OpnToneHz(4000000.0)}},
      // Wiz: the 240 Hz NMI reads the latch at 3000h; AY #0 at 5000h/5001h.
      {"seibu", "wiz",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"sound.bin", boardtest::Z80NmiProgram(0x2000, 0x23F0, {0x3A, 0x00, 0x30}, 0x10,
                                                                boardtest::Z80WritesStore(boardtest::AyToneWrites(0x100),
                                                                                          0x5000, 0x5001))}},
             .roms = {{"code", "sound.bin"}}, .code = 0x10};
       },
       {.hz = 1500000.0 / (16 * 0x100)}},
      {"seta", "hanaawas",
       [] { return Z80Title(setatest::HanaAwaseGame(), setatest::kHanaAwaseToneCode); },
       {.hz = setatest::kHanaAwaseToneHz}},
      // The Seta X1-010 boards of every family, on the 68000 and the
      // TMP68301.
      {"athena", "atehate",
       [] {
         return boardtest::CatalogueTitle{.members = setatest::AtehateMembers(), .roms = setatest::AtehateRoms(),
                                          .code = 0x1FF};
       },
       {.hz = setatest::kToneHz}},
      {"seta", "metafox", [] { return SetaX1Title({0x766, 0x1000000, 0x100000, {}, {0x831A}}); },
       {.hz = SetaX1Hz(16000000.0)}},
      {"allumer", "rezon", [] { return SetaX1Title({0x664, 0x400000, 0xC00000, {}, {0x5FE0}}); },
       {.hz = SetaX1Hz(16000000.0)}},
      {"banpresto", "neobattl", [] { return SetaX1Title({0xF2, 0x400000, 0xC00000, {0x26C6}, {0x26E8, 0x29B4}}); },
       {.hz = SetaX1Hz(16000000.0)}},
      {"banpresto", "grdians", [] { return SetaX1Title({0x278, 0x400000, 0xB00000, {0x138030}, {0x1380D2}}); },
       {.hz = SetaX1Hz(16265235.0)}},
      {"maboroshi", "mj4simai", [] { return SetaX1Title({0x254, 0x400000, 0xB00000, {0xCA64}, {0xCEEC}}); },
       {.hz = SetaX1Hz(16666666.0)}},
      {"namco", "myangel",
       [] { return SetaX1Title({0x2CC4, 0x400000, 0xB00000, {0x1E0000, 0x1E01F6}, {0x1E003C}}); },
       {.hz = SetaX1Hz(16666666.0)}},
      {"tecmo", "eightfrc",
       [] {
         return SetaX1Title({0x408, 0x400000, 0xC00000, {0x478}, {0x5D00}, 0x68, 0xAD0, 0x20AD5E});
       },
       {.hz = SetaX1Hz(16000000.0)}},
      {"visco", "blockcar", [] { return SetaX1Title({0x420, 0x1000000, 0xA00000, {}, {0xF4A}}); },
       {.hz = SetaX1Hz(16000000.0)}},
      {"yangcheng", "wrofaero", [] { return SetaX1Title({0x5F8, 0x400000, 0xC00000, {}, {0x4D42, 0x4CD4}}); },
       {.hz = SetaX1Hz(16000000.0)}},
      // SNK: the dual-OPL board (its status at F800h cleared by the handler,
      // the code at E000h) on each of its chips, T.A.N.K, ASO (the
      // handler acknowledges at F004h and F006h), the NMI boards and their
      // PSG, OPL and OPNB/OPNA chips.
      {"snk", "3526x2", [] { return SnkOplBoard(0xE800); }, {.hz = boardtest::OplToneHz(4000000.0)}},
      {"snk", "3526_8950", [] { return SnkOplBoard(0xF000); }, {.hz = boardtest::OplToneHz(4000000.0)}},
      {"snk", "tdfever2", [] { return SnkOplBoard(0xF000); }, {.hz = boardtest::OplToneHz(4000000.0)}},
      {"snk", "fitegolf", [] { return SnkOplBoard(0xE800); }, {.hz = boardtest::OplToneHz(4000000.0)}},
      {"snk", "chopper", [] { return SnkOplBoard(0xE800); }, {.hz = boardtest::OplToneHz(4000000.0)}},
      // Both chips at once: the YM3526 (YM3812 on Chopper I) at E800h, the
      // Y8950 at F000h.
      {"snk", "3526_8950", [] { return SnkOplBoard(0xE800, 0xF000); }, kSnkOpl, "both", 0, {kSnkOplUp}},
      {"snk", "chopper", [] { return SnkOplBoard(0xE800, 0xF000); }, kSnkOpl, "both", 0, {kSnkOplUp}},
      {"snk", "tnk3",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x8000, 0x8800, false, {0x3A, 0x00, 0xA0}, 0x10,
                                                      boardtest::Z80WritesStore(boardtest::OplToneWrites(), 0xE000,
                                                                                0xE001)));
       },
       {.hz = boardtest::OplToneHz(4000000.0)}},
      {"snk", "aso",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(
             0xD000, 0xD000, false, {0x3A, 0x00, 0xD0}, 0x10,
             boardtest::Z80WritesStore(boardtest::OplToneWrites(), 0xF000, 0xF001),
             {0x3A, 0x04, 0xF0, 0x3A, 0x06, 0xF0}));
       },
       {.hz = boardtest::OplToneHz(4000000.0)}},
      // HAL21's NMI stands until the program reads C000h.
      {"snk", "hal21",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x4000, 0x8800, true, {0x3A, 0x00, 0xA0}, 0x10,
                                                      boardtest::Z80WritesStore(boardtest::AyToneWrites(284), 0xE000,
                                                                                0xE001),
                                                      {0x3A, 0x00, 0xC0}));
       },
       {.hz = 2000000.0 / (16 * 284)}},
      {"snk", "mainsnk",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x8000, 0x8800, true, {0x3A, 0x00, 0xA0}, 0x10,
                                                      boardtest::Z80WritesStore(boardtest::AyToneWrites(284), 0xE000,
                                                                                0xE001)));
       },
       {.hz = 2000000.0 / (16 * 284)}},
      {"snk", "vangrd2",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x4000, 0xE800, false, {0x3A, 0x00, 0x40}, 0x10,
                                                      boardtest::Z80WritesStore(boardtest::AyToneWrites(284), 0x8000,
                                                                                0x8001)));
       },
       {.hz = 2000000.0 / (16 * 284)}},
      {"snk", "3812",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x8000, 0xF800, true, {0x3A, 0x00, 0xF8}, 0x10,
                                                      boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0x00, 0x20)));
       },
       {.hz = boardtest::OplToneHz(4000000.0)}},
      {"snk", "tnextspc",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x8000, 0xF800, true, {0x3A, 0x00, 0xF8}, 0x10,
                                                      boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0x00, 0x20)));
       },
       {.hz = boardtest::OplToneHz(4000000.0)}},
      {"snk", "bbusters",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x1000, 0xF800, true, {0x3A, 0x00, 0xF8}, 0x10,
                                                      boardtest::Z80WritesOut(neogeotest::FmToneWrites(), 0x00, 0x01)));
       },
       {.hz = neogeotest::FmHz()}},
      {"snk", "mechatt",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x1000, 0xF800, true, {0x3A, 0x00, 0xF8}, 0x10,
                                                      boardtest::Z80WritesOut(neogeotest::FmToneWrites(), 0x00, 0x01)));
       },
       {.hz = neogeotest::FmHz()}},
      // Best of Best polls F800h; its YM3526 at C000h/C001h.
      {"suna", "bestbest",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x8000, 0xE800, {0x3A, 0x00, 0xF8}, 0x10,
                                                   boardtest::Z80WritesStore(boardtest::OplToneWrites(), 0xC000,
                                                                             0xC001)));
       },
       {.hz = boardtest::OplToneHz(3000000.0)}},
      {"suna", "suna16",
       [] {
         return boardtest::CatalogueTitle{.members = {{"snd.bin", sunatest::Program(0xFC00, 0xF000)}},
                                          .roms = {{"code", "snd.bin"}}, .code = 0x110};
       },
       {.hz = boardtest::OpmToneHz(SunA16Driver::kOpmClock), .skip = 0.2}},
      // The NMK004's own program keys the YM2203; Gunbird's Z80 the YM2610.
      {"nmk", "nmk004",
       [] {
         return boardtest::CatalogueTitle{.members = {{"irom.bin", nmktest::Nmk004Program()}},
                                          .roms = {{"irom", "irom.bin"}}, .code = nmktest::kToneCode};
       },
       {.hz = boardtest::OpnToneHz(1500000.0)}},
      {"psikyo", "gunbird",
       [] {
         return boardtest::CatalogueTitle{.members = {{"snd.bin", psikyotest::GunbirdProgram()}},
                                          .roms = {{"code", "snd.bin"}}, .code = 0x123};
       },
       {.hz = neogeotest::FmHz()}},
      // Vastar polls its RAM at 4000h for the code and keys the AY-3-8910
      // at ports 0/1.
      {"sesame", "vastar",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x2000, 0x47F0, {0x3A, 0x00, 0x40}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::AyToneWrites(200), 0x00, 0x01)));
       },
       {.hz = 1536000.0 / (16.0 * 200)}},
      // Dragon Bowl's interrupt reads the code at port C0h and keys the
      // YM2151 at ports 0/1; Ikki's reads CEADh and keys the SN76489 at
      // D801h.
      // Dragon Bowl: the YM2151 at ports 0/1, the MSM6295 at port 80h.
      {"nics", "drgnbowl",
       [] {
         return chipvoice::WithOkiRom(Z80Title(boardtest::Z80HandlerProgram(
             0x8000, 0x0000, false, {0xDB, 0xC0}, 0x10,
             chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x00, 0x01),
                            chipvoice::Z80Out(chipvoice::OkiStartBytes(), NicsDriver::kOkiPort)))));
       },
       {.hz = boardtest::OpmToneHz(NicsDriver::kOpmClock), .hi_hz = 800}, "", 0, {chipvoice::OkiTone(7575)}},
      {"sunsoft", "ikki",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(
                             0x2000, 0xC700, false, {0x3A, 0xAD, 0xCE}, 0x01,
                             boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(200), 0xD801)),
                         1);
       },
       {.hz = 2000000.0 / (32.0 * 200)}},
      // Dog Fight takes the code from 6000h in its held interrupt.
      {"orca", "dogfight", [] { return Z80Title(orcatest::Program(0xE0), orcatest::kToneCode); },
       {.hz = orcatest::ToneHz(1536000)}},
      // Popeye's driver program calls the game's routines, which key the
      // AY-3-8910 for the code's mask.
      {"nintendo", "popeye",
       [] {
         return boardtest::CatalogueTitle{.members = {{"game.bin", popeyetest::Game()}},
                                          .roms = {{"code", "game.bin"}}, .code = popeyetest::kToneCode};
       },
       {.hz = popeyetest::kToneHz}},
      // Mahou Daisakusen runs the stop sequence first, then keys the YM2151
      // at 3.375 MHz.
      {"raizing", "mahou",
       [] {
         return boardtest::CatalogueTitle{.members = {{"code.bin", raizingtest::MahouProgram()}},
                                          .roms = {{"code", "code.bin"}}, .code = raizingtest::kToneCode};
       },
       {.hz = boardtest::OpmToneHz(3375000.0)}},
      // The Cop 01 family (tests/drivers/nichibutsu/cop01_fixture.h): the
      // AY-3-8910 of Cop 01, MagMax and Tube Panic, and Mighty Guy's YM3526
      // and sample chip. The samples keep their pitch only while the frames
      // rendered keep pace with emulated time: the sample timer and the
      // 7680 Hz tick often fall within half a frame of each other.
      {"nichibutsu", "cop01",
       [] { return Z80Title(cop01test::InterruptProgram(0xC800, 0x8000, 0x20, cop01test::AyTone(0))); },
       {.hz = 1250000.0 / (16 * cop01test::kPeriod), .min_rms = 20.0}},
      {"nichibutsu", "magmax",
       [] { return Z80Title(cop01test::InterruptProgram(0x6800, 0x4000, 0x20, cop01test::AyTone(2))); },
       {.hz = 1250000.0 / (16 * cop01test::kPeriod), .min_rms = 20.0}},
      {"nichibutsu", "tubep",
       [] { return Z80Title(cop01test::InterruptProgram(0xE800, 0xD000, 0x90, cop01test::TubePanicBody())); },
       {.hz = 1248000.0 / (16 * cop01test::kPeriod), .min_rms = 20.0}},
      {"nichibutsu", "mightguy",
       [] {
         return Z80Title(
             cop01test::PollingProgram(0x21, boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0, 1)));
       },
       {.hz = boardtest::OplToneHz(4000000.0), .min_rms = 20.0}},
      {"nichibutsu", "mightguy",
       [] {
         boardtest::CatalogueTitle t = Z80Title(cop01test::PollingProgram(0x21, cop01test::SampleBody()));
         t.members.push_back({"samples.bin", cop01test::SquareSamples()});
         t.roms.push_back({"prot_chip", "samples.bin"});
         return t;
       },
       {.hz = cop01test::kSquareHz, .min_rms = 20.0}, "samples"},
      // Dacholer's NMI reads the code at port 00h, answers it there and
      // keys AY #1 (register port 87h, data 86h).
      {"nichibutsu", "dacholer",
       [] {
         std::vector<uint8_t> body = boardtest::Z80WritesOut(boardtest::AyToneWrites(177), 0x87, 0x86);
         body.insert(body.end(), {0xD3, 0x00});
         return Z80Title(boardtest::Z80NmiProgram(0x1000, 0xE800, {0xDB, 0x00}, 0x12, body), 0x12);
       },
       {.hz = DachokerDriver::kPsgClock / (16.0 * 177), .min_rms = 20.0}},
      // Triple Wars polls port 00h and keys the YM3812 at 80h/81h; the FM
      // and DAC boards poll port 06h for 21h (code 10h) and key their FM
      // chip at ports 0/1.
      {"nichibutsu", "triplew1",
       [] {
         boardtest::Image p(0x1000);
         p.emit({0xF3, 0xDB, 0x00, 0xFE, 0x10, 0x20, 0xFA});
         p.emit(boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0x80, 0x81)).emit({0x18, 0xFE});
         return Z80Title(p.bytes);
       },
       {.hz = boardtest::OplToneHz(Nbmj8991Driver::kFmClock)}},
      {"nichibutsu", "terracre",
       [] { return Z80Title(cop01test::PollingProgram(0x21, boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0, 1))); },
       {.hz = boardtest::OplToneHz(4000000.0)}},
      {"nichibutsu", "terracra",
       [] { return Z80Title(cop01test::PollingProgram(0x21, boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0, 1))); },
       {.hz = boardtest::OpnToneHz(4000000.0)}},
      {"nichibutsu", "cclimbr2",
       [] { return Z80Title(cop01test::PollingProgram(0x21, boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0, 1))); },
       {.hz = boardtest::OplToneHz(4000000.0)}},
      // The Namco WSG boards set voice 0 to the square wave of the wave ROM
      // (16 high steps, 16 low): the 6809 board's C15 at frequency 19224
      // (19224 x 48000 / 2^21 Hz), the Z80 board's WSG at 4806 (4806 x
      // 96000 / 2^20 Hz), both 440 Hz.
      {"namco", "wsg6809",
       [] {
         boardtest::Image p(0x10000);
         p.at(0xE000);
         for (const auto& [reg, value] :
              std::vector<std::pair<uint8_t, uint8_t>>{{3, 0x0F}, {4, 0x18}, {5, 0x4B}, {6, 0x00}})
           p.emit({0x86, value, 0xB7, 0x00, reg});  // LDA #value / STA $00rr
         p.emit({0x20, 0xFE});
         p.at(0xFFFE).emit({0xE0, 0x00});
         std::vector<uint8_t> wave(256, 0);
         std::fill(wave.begin(), wave.begin() + 16, 0x0F);
         return boardtest::CatalogueTitle{.members = {{"code.bin", p.bytes}, {"wave.bin", wave}},
                                          .roms = {{"code", "code.bin"}, {"pcm", "wave.bin"}}, .code = 0x01};
       },
       {.hz = 19224.0 * 48000.0 / 2097152.0}},
      {"namco", "wsgz80",
       [] {
         boardtest::Image p(0x10000);
         const std::vector<std::pair<uint8_t, uint8_t>> writes = {{0x05, 0}, {0x10, 0x6}, {0x11, 0xC}, {0x12, 0x2},
                                                                  {0x13, 0x1}, {0x14, 0x0}, {0x15, 0xF}};
         for (const auto& [reg, value] : writes) p.emit({0x3E, value, 0x32, reg, 0x68});  // LD A,n / LD (68rrh),A
         p.emit({0x18, 0xFE});
         std::vector<uint8_t> wave(512, 0);
         std::fill(wave.begin(), wave.begin() + 16, 0x0F);
         return boardtest::CatalogueTitle{.members = {{"code.bin", p.bytes}, {"wave.bin", wave}},
                                          .roms = {{"code", "code.bin"}, {"pcm", "wave.bin"}}, .code = 0x01};
       },
       {.hz = 4806.0 * 96000.0 / 1048576.0}},
      // The game boards of the same driver: New Rally X (the WSG at
      // A100h, the requests from 89F4h in work RAM, code 1) and Jr. Pac-Man (the
      // WSG at 5040h, the request at 4E9Ch for code 8); each program polls
      // its request and sets voice 0 as above.
      {"namco", "nrallyx", [] { return WsgGameTitle(0x8800, 0x89F4, 8, 0xA100, 0x01); },
       {.hz = 4806.0 * 96000.0 / 1048576.0}},
      {"namco", "jrpacman", [] { return WsgGameTitle(0x4800, 0x4E9C, 1, 0x5040, 0x08); },
       {.hz = 4806.0 * 96000.0 / 1048576.0}},
      {"sigma", "akazukin", [] { return Z80Title(AkazukinToneProgram()); },
       {.hz = AkazukinDriver::kPsgClock / (16.0 * kAkazukinAyPeriod), .min_rms = 20.0, .fft = 32768, .lo_hz = 100,
        .hi_hz = 4000}},
      // System 1's IRQ handler finds the song request and keys the YM2151;
      // System 86's HD63701 program keys it too; on Thunder Ceptor the code
      // reaches the 6502 through the mailbox while the HD63701 runs beside
      // it.
      {"namco", "system1",
       [] {
         return boardtest::CatalogueTitle{.members = {{"code.bin", namcotest::System1Program(false)}},
                                          .roms = {{"code", "code.bin"}}, .code = namcotest::kSystem1ToneCode};
       },
       {.hz = 440.0}},
      {"namco", "system86",
       [] {
         return boardtest::CatalogueTitle{.members = {{"code.bin", system86test::System86Program(0x2800)}},
                                          .roms = {{"code", "code.bin", 0x4000}}, .code = 0x01};
       },
       {.hz = 440.0}},
      {"namco", "tceptor",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"main.bin", tceptortest::MainProgram()},
                         {"sub.bin", tceptortest::SubRom()},
                         {"mcu.bin", tceptortest::McuProgram()}},
             .roms = {{"main", "main.bin"}, {"sub", "sub.bin"}, {"mcu", "mcu.bin"}}, .code = 0x12};
       },
       {.hz = 440.0}},
      // The C352 boards: the request keys a square of the sample ROM, on
      // System 12 through the H8/3002 (its program in the ROM's byte
      // order), on System 22 through the M37710 behind the BIOS.
      {"namco", "system12",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"code.bin", h8c352test::Swapped(h8c352test::ToneProgram(0x080100, 0x280000))},
                         {"pcm.bin", namcotest::SquarePcm(0x10000, h8c352test::kPeriod)}},
             .roms = {{"code", "code.bin", 0}, {"pcm", "pcm.bin", 0}}, .code = h8c352test::kToneCode};
       },
       {.hz = namcotest::C352ToneHz(NamcoH8C352Driver::Clock(NamcoH8C352Driver::kSystem12) / 2, h8c352test::kPitch,
                                    h8c352test::kPeriod)}},
      {"namco", "system22",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"bios.bin", s22test::Bios("NSTX7702", s22test::ToneProgram())},
                         {"pcm.bin", namcotest::SquarePcm(0x10000, s22test::kPeriod)}},
             .roms = {{"bios", "bios.bin", 0}, {"pcm", "pcm.bin", 0}}, .code = s22test::kToneCode};
       },
       {.hz = namcotest::C352ToneHz(NamcoS22Driver::Clock(NamcoS22Driver::kSystem22), s22test::kPitch,
                                    s22test::kPeriod)}},
      // The single-board mahjong games known by their checksums: the game's
      // tick or play routine keys the YM3812 (Mahjong Shikaku) or the AY.
      {"nichibutsu", "mjsikaku",
       [] {
         return boardtest::CatalogueTitle{.members = {{"main.bin", nbmjtest::OplProgram(0x6B64C96A)}},
                                          .roms = {{"code", "main.bin"}}, .code = nbmjtest::kToneCode};
       },
       {.hz = boardtest::OplToneHz(NbmjSingleOpl2Driver::kFmClock)}},
      {"nichibutsu", "mahjong",
       [] {
         const nbmjtest::PsgGame g{0x5083D9BE, 0xC418, 0xF8DE, 0xC445, 0xC476, false, 0xF000};
         return boardtest::CatalogueTitle{.members = {{"main.bin", nbmjtest::PsgProgram(g)}},
                                          .roms = {{"code", "main.bin"}}, .code = nbmjtest::kToneCode};
       },
       {.hz = nbmjtest::kPsgHz}},
      // The Bombjack Twin board under the "tecmo" tag: the phrase's triangle
      // of 24242 / 16 Hz.
      {"tecmo", "nouryoku", &NouryokuTitle, {.hz = 24242.0 / 16.0, .lo_hz = 1000.0}},
      // Double Dealer's interrupt routine keys the YM2203 while the code
      // byte holds 10h.
      {"nmk", "ddealer",
       [] {
         const boardtest::Image game = nmktest::DoubleDealerGame();
         return boardtest::CatalogueTitle{
             .members = {{"even.bin", game.Half(true, game.bytes.size() / 2)},
                         {"odd.bin", game.Half(false, game.bytes.size() / 2)}},
             .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "even.bin", 0}}, .code = 0x10};
       },
       {.hz = capcomtest::OpnToneHz(1500000.0)}},
      // Shanghai III's sound tick sets an AY tone once the tune flag is up.
      {"sunsoft", "shangha3",
       [] {
         boardtest::Image full(0);
         full.bytes = shanghai3test::Game();
         return boardtest::CatalogueTitle{
             .members = {{"even.bin", full.Half(true, 0x40000)}, {"odd.bin", full.Half(false, 0x40000)}},
             .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, .code = 0x10};
       },
       {.hz = shanghai3test::kToneHz}},
  };
}

}  // namespace tonetable
