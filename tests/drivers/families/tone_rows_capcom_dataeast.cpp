// Tone rows of the Capcom and Data East boards and of the smaller families
// beside them (Banpresto, Face, Fuuki, Namco, Nichibutsu, Psikyo, Raizing,
// Tehkan, UPL) whose sound paths the other files' rows leave unplayed.
#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/banpresto/airgallet_driver.h"
#include "drivers/banpresto/macross2_driver.h"
#include "drivers/capcom/exedexes_driver.h"
#include "drivers/capcom/higemaru_driver.h"
#include "drivers/capcom/sf1_driver.h"
#include "drivers/capcom/sonson_driver.h"
#include "drivers/capcom/tigerroad_driver.h"
#include "drivers/dataeast/battlera_driver.h"
#include "drivers/dataeast/burgertime_driver.h"
#include "drivers/dataeast/karnov_driver.h"
#include "drivers/dataeast/kchamp_driver.h"
#include "drivers/dataeast/nslasher_driver.h"
#include "drivers/face/sandscorpion_driver.h"
#include "drivers/fuuki/fuuki_fg2_driver.h"
#include "drivers/namco/na1_driver.h"
#include "drivers/namco/namco_opm.h"
#include "drivers/namco/sweetland_driver.h"
#include "drivers/namco/wsg63701_driver.h"
#include "drivers/nichibutsu/dacholer_driver.h"
#include "drivers/raizing/batrider_driver.h"
#include "drivers/taito/rainbow_driver.h"
#include "drivers/tehkan/bombjack_driver.h"
#include "drivers/tehkan/swimmer_driver.h"
#include "drivers/upl/tharrier_driver.h"
#include "drivers/tehkan/worldcup_driver.h"
#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/banpresto/utoukon_fixture.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/madgear_fixture.h"
#include "tests/drivers/dataeast/burgertime_fixture.h"
#include "tests/drivers/dataeast/karnov_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/fuuki/fuuki_fixture.h"
#include "tests/drivers/namco/m37710_asm.h"
#include "tests/drivers/sega/sega32_fixture.h"
#include "tests/drivers/sega/ym3438_tone.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/upl/upl_opn_fixture.h"

namespace tonetable {

namespace {

using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

// A Karnov-family board: its NMI tone program at the board's latch and
// chip, from `start` in the image loaded at `offset`.
boardtest::CatalogueTitle KarnovBoard(uint16_t latch, const Writes& writes, uint16_t reg, uint16_t start = 0x8000,
                                      int32_t offset = 0) {
  return {.members = {{"sound.bin", karnovtest::NmiToneProgram(latch, writes, reg, uint16_t(reg + 1), start)}},
          .roms = {{"code", "sound.bin", offset}}, .code = karnovtest::kToneCode};
}

// Every chip of a Karnov-family board at once, through its own window: the
// YM2203's tone at `opn`, the OPL's sine an octave up (block 5) at `opl`
// and, on the MSM6295 boards, the phrase started at 3800h.
boardtest::CatalogueTitle KarnovChips(uint16_t latch, uint16_t opn, uint16_t opl, bool oki = false,
                                      uint16_t start = 0x8000, int32_t offset = 0) {
  std::vector<uint8_t> tone = chipvoice::Cat(m6502test::WritesStore(boardtest::OpnToneWrites(), opn, uint16_t(opn + 1)),
                                             m6502test::WritesStore(chipvoice::OplToneOctaveUp(), opl, uint16_t(opl + 1)));
  if (oki) tone = chipvoice::Cat(tone, m6502test::Stores({{0x3800, 0x81}, {0x3800, 0x80}}));
  boardtest::CatalogueTitle t{.members = {{"sound.bin", karnovtest::NmiCodeProgram(latch, tone, start)}},
                              .roms = {{"code", "sound.bin", offset}}, .code = karnovtest::kToneCode};
  return oki ? chipvoice::WithOkiRom(t) : t;
}
// The Data East boards' YM2203 at 1.5 MHz and OPL (3 MHz) an octave up.
const boardtest::ToneCheck kDecoOpn =
    chipvoice::Band({.hz = boardtest::OpnToneHz(KarnovDriver::kOpnClock)}, 290, 360);
const boardtest::ToneCheck kDecoOplUp =
    chipvoice::Band({.hz = 2 * boardtest::OplToneHz(KarnovDriver::kOplClock)}, 600, 700);

// A 6809 program that polls `latch` for code 10h and writes the tone at
// `reg` and the address above it, from `start` (8000h or a board's ROM
// page; the image is 64 KB):
//   start        LDS #1F00h
//   start + 4    poll: LDB latch / CMPB #10h / BNE poll / tone writes / BRA *
//   start + 100h NMI, IRQ, FIRQ: RTI
std::vector<uint8_t> M6809PollProgram(uint16_t latch, const Writes& writes, uint16_t reg, uint16_t start = 0x8000) {
  const uint16_t rti = static_cast<uint16_t>(start + 0x100);
  boardtest::Image p(0x10000);
  p.at(start).emit({0x10, 0xCE, 0x1F, 0x00});
  p.emit({0xF6, uint8_t(latch >> 8), uint8_t(latch), 0xC1, 0x10, 0x26, 0xF9});
  for (const auto& [r, value] : writes)
    p.emit({0x86, r, 0xB7, uint8_t(reg >> 8), uint8_t(reg), 0x86, value, 0xB7, uint8_t((reg + 1) >> 8),
            uint8_t(reg + 1)});
  p.emit({0x20, 0xFE});
  p.at(rti).emit({0x3B});
  p.at(0xFFF6).words({rti, rti, rti, rti, start});
  return p.bytes;
}

// A HuC6280 program in the first 8 KB of the image (logical E000h at
// reset): it maps RAM at 2000h, the I/O page at 0000h and the physical
// pages `page2` and `page3` at 4000h and 6000h (and, when given, `page4`
// and `page5` at 8000h and A000h), polls `latch` (a logical address) for
// code 10h and writes the tone at `reg` and the address above it, then runs
// `more`; every interrupt returns.
std::vector<uint8_t> Hu6280PollProgram(uint8_t page2, uint8_t page3, uint16_t latch, const Writes& writes,
                                       uint16_t reg, const std::vector<uint8_t>& more = {}, uint8_t page4 = 0,
                                       uint8_t page5 = 0) {
  boardtest::Image p(0x10000);
  p.at(0x0000).emit({0xD4, 0xA9, 0xF8, 0x53, 0x02, 0xA9, 0xFF, 0x53, 0x01});  // CSH, MPR1 RAM, MPR0 I/O
  p.emit({0xA9, page2, 0x53, 0x04, 0xA9, page3, 0x53, 0x08});               // MPR2, MPR3
  if (page4) p.emit({0xA9, page4, 0x53, 0x10});                             // MPR4
  if (page5) p.emit({0xA9, page5, 0x53, 0x20});                             // MPR5
  p.emit({0xA2, 0xFF, 0x9A});                                               // LDX #FFh / TXS
  p.emit({0xAD, uint8_t(latch), uint8_t(latch >> 8), 0xC9, 0x10, 0xD0, 0xF9});  // poll
  p.emit(m6502test::WritesStore(writes, reg, uint16_t(reg + 1))).emit(more).emit({0x80, 0xFE});
  p.at(0x0100).emit({0x40});
  p.at(0x1FF6).word_le(0xE100).word_le(0xE100).word_le(0xE100).word_le(0xE100).word_le(0xE000);
  return p.bytes;
}

// A Z80 program whose NMI handler reads the code with `read` and, for 10h,
// calls the tone writes at 0200h (longer than a branch reaches).
std::vector<uint8_t> Z80NmiCallProgram(size_t size, uint16_t stack, const std::vector<uint8_t>& read,
                                       const std::vector<uint8_t>& tone) {
  boardtest::Image p(size);
  p.bytes = boardtest::Z80NmiProgram(size, stack, read, 0x10, {0xCD, 0x00, 0x02});
  p.at(0x0200).emit(tone).emit({0xC9});
  return p.bytes;
}

// An MSM6295 tone heard within 3 % of its pitch.
boardtest::ToneCheck OkiNarrow(double rate, int period) {
  const boardtest::ToneCheck c = chipvoice::OkiTone(rate, period);
  return chipvoice::Band(c, c.hz * 0.97, c.hz * 1.03);
}

// An AY-3-8910 period near 440 Hz on a 1.5 MHz clock: 1,500,000 / (16 x 213).
constexpr uint16_t kAy15Period = 213;
// AY periods near 440 Hz on Swimmer's 2 MHz and World Cup's 1.536 MHz.
constexpr uint16_t kAy2Period = 284;
constexpr uint16_t kAy1536Period = 218;
// An AY period near 440 Hz on Itazura Tenshi's 1.248 MHz.
constexpr uint16_t kAy1248Period = 177;
// Higemaru's player calls the routine its table gives code 1.
constexpr uint16_t kHigemaruRoutine1 = 0x6151;

// The NA-1 board: a song request copies the sample banks to the shared RAM
// and the C219 plays from there (subtype 0 copies the sample area from 0 to
// shared offset 20000h, bank 2). The M37710's program (from C000h) takes
// both interrupts at level 7 and waits in the loop the driver knows for its
// idle one (C108h: LDA 85h / BEQ back); the interrupt reads the request word
// at 2890h (40h, then the code) and, for code 1, keys C219 voice 0 on a
// looping square and clears the request. Word n of the chip's registers is
// written at 1000h + 2n, its high byte to the even register after the low
// one (the bank goes first, on its own, as the mode's key-on latches it);
// the address registers count 16-bit words. The square comes from two "pcm" items, one
// a byte lane each, 4 bytes high and 4 low: the voice steps through the
// pairs, 16 bytes a period.
constexpr uint16_t kNa1Frequency = 0x1000;
constexpr int kNa1PeriodBytes = 16;
boardtest::CatalogueTitle Na1Title() {
  boardtest::Image p(0x10000);
  p.at(0xC000).emit({0xA2, 0xFF, 0xAF, 0x9A});  // LDX #AFFFh / TXS: the stack in work RAM
  p.emit(namcotest::M37710Stores({{0x007C, 0x0700}, {0x007E, 0x0007}}));
  p.emit({0x58, 0x4C, 0x08, 0xC1});             // CLI / JMP C108h
  p.at(0xC108).emit({0xA5, 0x85, 0xF0, 0xFC});  // idle: LDA 85h / BEQ idle
  const std::vector<uint8_t> key = namcotest::M37710Stores({{0x1000, 0x8080},         // volumes
                                                            {0x1002, kNa1Frequency},  // frequency
                                                            {0x1004, 0x0200},         // bank 2
                                                            {0x1006, 0x0000},         // start
                                                            {0x1008, 0x0800},         // end
                                                            {0x100A, 0x0000},         // loop
                                                            {0x1004, 0x0290},         // bank 2, key on, loop
                                                            {0x2890, 0x0000}});       // the request taken
  // LDA 2890h / CMP #4001h / BNE out / key / out: RTI
  p.at(0xC400).emit({0xAD, 0x90, 0x28, 0xC9, 0x01, 0x40, 0xD0, uint8_t(key.size())}).emit(key).emit({0x40});
  p.at(0xFFF2).emit({0x00, 0xC4, 0x00, 0xC4});  // INT1, INT0
  p.at(0xFFFE).emit({0x00, 0xC0});
  p.bytes.erase(p.bytes.begin(), p.bytes.begin() + 0xC000);
  std::vector<uint8_t> lane(0x1000);
  for (size_t i = 0; i < lane.size(); ++i) lane[i] = (i % 8) < 4 ? 0x60 : 0xA0;
  return {.members = {{"code.bin", p.bytes}, {"pcm0.bin", lane}, {"pcm1.bin", lane}},
          .roms = {{"code", "code.bin", 0xC000}, {"pcm", "pcm0.bin", 0}, {"pcm", "pcm1.bin", 1}},
          .code = 1};
}

// An AY-3-8910 period near 440 Hz on a 1 MHz clock: 1,000,000 / (16 x 142).
constexpr uint16_t kKchampAyPeriod = 142;

}  // namespace

std::vector<Row> RowsCapcomDataEast() {
  return {
      // The Karnov-family boards past Karnov's own path: Cobra Command's
      // YM3812 (latch 6000h, chip 4000h), DragonNinja's beside its MSM6295
      // (Trio the Punch and Bandit share the path), Shoot Out's lone YM2203
      // in its ROM from C000h, and Captain Silver's YM2203 with its ROM
      // window on image 10000h (Pocket Gal's path).
      {"dataeast", "cobracom", [] { return KarnovBoard(0x6000, boardtest::OplToneWrites(), 0x4000); },
       {.hz = boardtest::OplToneHz(KarnovDriver::kOplClock)}},
      {"dataeast", "drgninja", [] { return KarnovBoard(0x3000, boardtest::OplToneWrites(), 0x1000); },
       {.hz = boardtest::OplToneHz(KarnovDriver::kOplClock)}},
      {"dataeast", "shootout", [] { return KarnovBoard(0xA000, boardtest::OpnToneWrites(), 0x4000, 0xC000); },
       {.hz = boardtest::OpnToneHz(KarnovDriver::kOpnClock)}},
      {"dataeast", "csilver", [] { return KarnovBoard(0x3000, boardtest::OpnToneWrites(), 0x0800, 0x8000, 0x8000); },
       {.hz = boardtest::OpnToneHz(KarnovDriver::kOpnClock)}},
      // Each chip of the two-FM boards sounded at once: Karnov (latch 0800h,
      // YM2203 at 1000h, YM3526 at 1800h), Last Mission (3000h, 0800h,
      // 1000h), Cobra Command and Makyou Senshi (6000h, 2000h, 4000h), Side
      // Pocket (3000h, 1000h, 2000h), Bandit with its MSM6295 and Captain
      // Silver with its ROM from image 8000h (3000h, 0800h, 1000h).
      {"dataeast", "karnov", [] { return KarnovChips(0x0800, 0x1000, 0x1800); }, kDecoOpn, "chips", 0, {kDecoOplUp}},
      {"dataeast", "lastmisn", [] { return KarnovChips(0x3000, 0x0800, 0x1000); }, kDecoOpn, "", 0, {kDecoOplUp}},
      {"dataeast", "cobracom", [] { return KarnovChips(0x6000, 0x2000, 0x4000); }, kDecoOpn, "chips", 0,
       {kDecoOplUp}},
      {"dataeast", "makyosen", [] { return KarnovChips(0x6000, 0x2000, 0x4000); }, kDecoOpn, "", 0, {kDecoOplUp}},
      {"dataeast", "sidepckt", [] { return KarnovChips(0x3000, 0x1000, 0x2000); }, kDecoOpn, "", 0, {kDecoOplUp}},
      {"dataeast", "bandit", [] { return KarnovChips(0x3000, 0x0800, 0x1000, true); }, kDecoOpn, "", 0,
       {kDecoOplUp, chipvoice::OkiTone(7492)}},
      {"dataeast", "csilver", [] { return KarnovChips(0x3000, 0x0800, 0x1000, false, 0x8000, 0x8000); }, kDecoOpn,
       "chips", 0, {kDecoOplUp}},
      // Break Thru's 6809 reads the latch at 4000h and keys the YM2203 at
      // 6000h (Express Raider's path).
      {"dataeast", "brkthru",
       [] { return Z80Title(M6809PollProgram(0x4000, boardtest::OpnToneWrites(), 0x6000)); },
       {.hz = boardtest::OpnToneHz(1500000.0)}},
      // Battle Rave's HuC6280 reaches the YM2203 at 040000h through MPR2 and
      // the latch at 1FF000h in the I/O page.
      {"dataeast", "battlera",
       [] { return Z80Title(Hu6280PollProgram(0x20, 0x00, 0x1000, boardtest::OpnToneWrites(), 0x4000)); },
       {.hz = boardtest::OpnToneHz(BattleraDriver::kOpnClock)}},
      // Midnight Resistance's YM2203 at 118000h and latch at 138000h (Sly
      // Spy's path), then its YM3812 (108000h, the tone an octave up) and
      // MSM6295 (130000h).
      {"dataeast", "midres",
       [] {
         return chipvoice::WithOkiRom(Z80Title(Hu6280PollProgram(
             0x8C, 0x9C, 0x6000, boardtest::OpnToneWrites(), 0x4000,
             chipvoice::Cat(m6502test::WritesStore(chipvoice::OplToneOctaveUp(), 0x8000, 0x8001),
                            m6502test::Stores({{0xA000, 0x81}, {0xA000, 0x80}})),
             0x84, 0x98)));
       },
       kDecoOpn, "", 0, {kDecoOplUp, chipvoice::OkiTone(7628)}},
      // Night Slashers' Z80 polls D000h, keys the YM2151 at A000h and starts
      // both MSM6295s (B000h at 7,628 and C000h at 15,256 samples a second,
      // on phrase ROMs of periods 8 and 12).
      {"dataeast", "nslasher",
       [] {
         boardtest::CatalogueTitle t = Z80Title(boardtest::Z80PollProgram(
             0x8000, 0x87F0, {0x3A, 0x00, 0xD0}, 0x10,
             chipvoice::Cat(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xA000, 0xA001),
                            chipvoice::Cat(chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xB000),
                                           chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xC000)))));
         return chipvoice::WithTwoOkiRoms(t);
       },
       {.hz = boardtest::OpmToneHz(NightSlashersDriver::kOpmClock), .hi_hz = 800}, "", 0,
       {chipvoice::OkiTone(7628.0, 8), chipvoice::OkiTone(15256.0, 12)}},
      // Counter Steer runs BurgerTime's program: the latch at A000h, AY 1 at
      // 4000h/2000h, the ROM's top page at F000h.
      {"dataeast", "cntsteer",
       [] {
         return boardtest::CatalogueTitle{.members = {{"sound.bin", btimetest::ToneRom()}},
                                          .roms = {{"code", "sound.bin", 0xF000}}, .code = 0x10};
       },
       {.hz = BurgerTimeDriver::kPsgClock / (16.0 * btimetest::kAyPeriod), .lo_hz = 100, .hi_hz = 4000}},
      // Karate Champ's Z80 polls port 6 (the VS board's port 1) and keys AY
      // 1 at ports 1 (select) and 0 (data).
      {"dataeast", "kchamp",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0xE000, 0xE200, {0xDB, 0x06}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::AyToneWrites(kKchampAyPeriod),
                                                                           0x01, 0x00)));
       },
       {.hz = KchampDriver::kPsgClock / (16.0 * kKchampAyPeriod), .lo_hz = 100, .hi_hz = 4000}},
      {"dataeast", "kchampvs",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x6000, 0x7000, {0xDB, 0x01}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::AyToneWrites(kKchampAyPeriod),
                                                                           0x01, 0x00)));
       },
       {.hz = KchampDriver::kPsgClock / (16.0 * kKchampAyPeriod), .lo_hz = 100, .hi_hz = 4000}},
      // Black Tiger's NMI reads C800h and keys YM2203 #1 at E000h (Last
      // Duel's and Rush & Crash's path).
      {"capcom", "blktiger", [] { return Z80Title(madgeartest::ToneProgram(0xC800, 0xE000, 0xC7F0)); },
       {.hz = boardtest::OpnToneHz(3579545.0)}},
      // Exed Exes polls 6000h and keys SN76489 #1 (8002h); Vulgus's code
      // lasts one interrupt, whose handler keys the AY at 8000h.
      // Exed Exes: the first SN76489 at 8002h, the AY-3-8910 at 8000h and the
      // second SN76489 at 8003h, the top of the chips' window, each at a
      // pitch of its own.
      {"capcom", "exedexes",
       [] {
         return Z80Title(boardtest::Z80PollProgram(
             0x4800, 0x47F0, {0x3A, 0x00, 0x60}, 0x10,
             chipvoice::Cat(chipvoice::Cat(boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(kAy15Period), 0x8002),
                                           boardtest::Z80WritesStore(boardtest::AyToneWrites(kAy2Period), 0x8000,
                                                                     0x8001)),
                            boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(0x180), 0x8003))));
       },
       {.hz = ExedexesDriver::kSnClock / (32.0 * kAy15Period), .lo_hz = 400, .hi_hz = 480}, "", 0,
       {{.hz = ExedexesDriver::kPsgClock / (16.0 * kAy2Period), .lo_hz = 310, .hi_hz = 350},
        {.hz = ExedexesDriver::kSnClock / (32.0 * 0x180), .lo_hz = 225, .hi_hz = 265}}},
      {"capcom", "vulgus",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(
             0x4800, 0x47F0, false, {0x3A, 0x00, 0x60}, 0x10,
             boardtest::Z80WritesStore(boardtest::AyToneWrites(kAy15Period), 0x8000, 0x8001)));
       },
       {.hz = ExedexesDriver::kPsgClock / (16.0 * kAy15Period), .lo_hz = 100, .hi_hz = 4000}},
      // Higemaru's own player calls the game's routine for code 1, here the
      // tone on AY A (C803h/C804h); the interrupt's sound update returns.
      {"capcom", "higemaru",
       [] {
         boardtest::Image p(0x8000);
         p.at(0x0217).emit({0xC9});
         p.at(kHigemaruRoutine1)
             .emit(boardtest::Z80WritesStore(boardtest::AyToneWrites(kAy15Period), 0xC803, 0xC804))
             .emit({0xC9});
         return Z80Title(p.bytes, 1);
       },
       {.hz = HigeMaruDriver::kPsgClock / (16.0 * kAy15Period), .lo_hz = 100, .hi_hz = 4000}},
      // Street Fighter's NMI reads C800h and keys the YM2151 at E000h.
      {"capcom", "sf1",
       [] { return Z80Title(Z80NmiCallProgram(0x10000, 0xCF00, {0x3A, 0x00, 0xC8},
                                              boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xE000, 0xE001))); },
       {.hz = boardtest::OpmToneHz(Sf1Driver::kOpmClock)}},
      // Son Son's 6809 runs from its ROM at E000h, polls A000h and keys AY A
      // at 4000h.
      {"capcom", "sonson",
       [] {
         const std::vector<uint8_t> image = M6809PollProgram(
             SonsonDriver::kLatch, boardtest::AyToneWrites(kAy15Period), 0x4000, SonsonDriver::kRomStart);
         return Z80Title(std::vector<uint8_t>(image.begin() + SonsonDriver::kRomStart, image.end()));
       },
       {.hz = SonsonDriver::kPsgClock / (16.0 * kAy15Period), .lo_hz = 100, .hi_hz = 4000}},
      // Tiger Road's NMI reads E000h and keys YM2203 #1 at 8000h (its
      // sample's end is the board test's).
      {"capcom", "tigerroad",
       [] { return Z80Title(Z80NmiCallProgram(0x8000, 0xC7F0, {0x3A, 0x00, 0xE0},
                                              boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0x8000, 0x8001))); },
       {.hz = boardtest::OpnToneHz(TigerRoadDriver::kCpuClock)}},
      // Top Secret's NMI reads A000h and keys its YM2151 at 8000h.
      {"capcom", "bionicc",
       [] { return Z80Title(Z80NmiCallProgram(0x8000, 0xC7F0, {0x3A, 0x00, 0xA0},
                                              boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0x8000, 0x8001))); },
       {.hz = boardtest::OpmToneHz(RainbowIslandsDriver::kBioniccOpmClock)}},
      // Slip Stream boots as its own board and plays as a System 32 whose
      // code's low byte comes at E001h: the System 32 program polls it and
      // keys the YM3438.
      {"capcom", "slipstrm",
       [] {
         return boardtest::CatalogueTitle{.members = {{"main.bin", sega32test::PollingProgram(0xE001)}},
                                          .roms = {{"code", "main.bin"}}, .code = sega32test::kToneCode};
       },
       {.hz = segatest::Ym3438ToneHz(), .lo_hz = 200.0}},
      // System 2's request for code 10h lands at 7200h (System 21 and 21B
      // share the path); its 6809 runs from C000h, polls there and keys the
      // YM2151 at 4000h.
      {"namco", "system2",
       [] {
         const std::vector<uint8_t> image = M6809PollProgram(0x7200, boardtest::OpmToneWrites(), 0x4000, 0xC000);
         return Z80Title(std::vector<uint8_t>(image.begin() + 0xC000, image.end()));
       },
       {.hz = boardtest::OpmToneHz(kNamcoOpmClock)}},
      // Sweet Land restarts its program for each request: the program reads
      // the request from the YM2203's port B (3 for code 1) and keys the
      // chip's FM tone at 8000h.
      {"namco", "sweetland",
       [] {
         boardtest::Image p(0x4000);
         p.emit({0x31, 0x00, 0xF0, 0x3E, 0x0F, 0x32, 0x00, 0x80, 0x3A, 0x01, 0x80});  // LD SP / port B
         p.emit({0xFE, 0x03, 0x28, 0x02, 0x18, 0xFE});                              // CP 3 / JR Z / JR $
         p.emit(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0x8000, 0x8001)).emit({0x18, 0xFE});
         return Z80Title(p.bytes, 1);
       },
       {.hz = boardtest::OpnToneHz(SweetLandDriver::kOpnClock)}},
      // The HD63701 board's program sets the mono C30's voice 0 to the square
      // wave it keeps at 1000h, frequency 19224 (19224 x 48000 / 2^21 Hz,
      // 440 Hz), as it starts.
      {"namco", "wsg63701",
       [] {
         boardtest::Image p(0x10000);
         p.at(WSG63701Driver::kWaveArea).emit({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
         p.at(0x8000).emit({0x8E, 0x00, 0xFF});  // LDS #00FFh
         for (const auto& [reg, value] : Writes{{1, 0x00}, {2, 0x4B}, {3, 0x18}, {0, 0x0F}})
           p.emit({0x86, value, 0xB7, 0x11, reg});  // LDAA #value / STAA 11rrh
         p.emit({0x20, 0xFE});
         p.at(0xFFFE).emit({0x80, 0x00});
         return Z80Title(p.bytes, 1);
       },
       {.hz = 19224.0 * WSG63701Driver::kWaveClock / 2097152.0}},
      // Bomb Jack polls its read-once latch at 6000h and keys AY 1 (ports
      // 00h/01h; Pinball Action's and Au's path); Swimmer polls 3000h and
      // World Cup C000h, each keying its first AY with the data port at 00h
      // and the select at 01h.
      {"tehkan", "bombjack",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x2000, 0x43F0, {0x3A, 0x00, 0x60}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::AyToneWrites(kAy15Period),
                                                                           0x00, 0x01)));
       },
       {.hz = BombjackDriver::kClock / 2 / (16.0 * kAy15Period), .lo_hz = 100, .hi_hz = 4000}},
      {"tehkan", "swimmer",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x2000, 0x23F0, {0x3A, 0x00, 0x30}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::AyToneWrites(kAy2Period),
                                                                           0x01, 0x00)));
       },
       {.hz = SwimmerDriver::kPsgClock / (16.0 * kAy2Period), .lo_hz = 100, .hi_hz = 4000}},
      {"tehkan", "worldcup",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x4000, 0x47F0, {0x3A, 0x00, 0xC0}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::AyToneWrites(kAy1536Period),
                                                                           0x01, 0x00)));
       },
       {.hz = WorldCupDriver::kPsgClock / (16.0 * kAy1536Period), .lo_hz = 100, .hi_hz = 4000}},
      // Air Gallet's NMI takes the code's low byte at port 30h and keys the
      // YM2151 at ports 50h/51h (Metamoqester's path).
      // Its MSM6295s at ports 60h and 80h (16,000 samples a second), each
      // on a phrase ROM of its own period (2,000 and 1,333 Hz), banks 0
      // and 1 selected first (ports 70h and C0h) to fill their windows.
      {"banpresto", "agallet",
       [] {
         boardtest::CatalogueTitle t = Z80Title(Z80NmiCallProgram(
             0x8000, 0xFFF0, {0xDB, 0x30},
             chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x50, 0x51),
                            chipvoice::Cat(chipvoice::Z80Out({0x10}, 0x70),
                                           chipvoice::Cat(chipvoice::Z80Out({0x10}, 0xC0),
                                                          chipvoice::Cat(chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x60),
                                                                         chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x80)))))));
         return chipvoice::WithTwoOkiRoms(t);
       },
       {.hz = boardtest::OpmToneHz(AirGalletDriver::kFmClock), .hi_hz = 800}, "", 0,
       {chipvoice::OkiTone(16000.0, 8), chipvoice::OkiTone(16000.0, 12)}},
      // Macross II restarts its program for the code, which polls F000h and
      // keys the YM2203 at ports 0/1.
      // Its MSM6295s at ports 80h and 88h (24,242 samples a second), on
      // phrase ROMs of periods 8 and 12, each heard in a band narrow enough
      // to pass over the YM2203 tone's harmonics.
      {"banpresto", "macross2",
       [] {
         boardtest::CatalogueTitle t = Z80Title(boardtest::Z80PollProgram(
             0x8000, 0xDFF0, {0x3A, 0x00, 0xF0}, 0x10,
             chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01),
                            chipvoice::Cat(chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x80),
                                           chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x88)))));
         return chipvoice::WithTwoOkiRoms(t);
       },
       {.hz = boardtest::OpnToneHz(Macross2Driver::kOpnClock), .hi_hz = 1000}, "", 0,
       {OkiNarrow(24242.0, 8), OkiNarrow(24242.0, 12)}},
      // Ultra Toukon's interrupt takes the code at port C0h and keys the
      // YM3438.
      {"banpresto", "utoukond", [] { return Z80Title(utoukontest::Program(), utoukontest::kToneCode); },
       {.hz = neogeotest::FmHz()}},
      // The UPL YM2203 boards poll their latch and key the first chip: Ninja
      // Kid II at E000h (ports 0/1), Atomic Robokid at E000h (ports 80h/81h)
      // and Task Force Harrier at F000h.
      {"upl", "ninjakid2", [] { return Z80Title(upltest::OpnProgram(0xC700, 0xE000, 0x00)); },
       {.hz = boardtest::OpnToneHz(1500000.0)}},
      {"upl", "robokid", [] { return Z80Title(upltest::OpnProgram(0xF000, 0xE000, 0x80)); },
       {.hz = boardtest::OpnToneHz(1500000.0)}},
      // Task Force Harrier: the YM2203 at ports 0/1 and each MSM6295 at the
      // top of its window (F4FFh, F5FFh), each heard in a narrow band (the
      // YM2203's tone has odd harmonics near the MSM6295s' pitches).
      {"upl", "tharrier",
       [] {
         return chipvoice::WithTwoOkiRoms(Z80Title(boardtest::Z80PollProgram(
             0x8000, 0xC700, {0x3A, 0x00, 0xF0}, 0x10,
             chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01),
                            chipvoice::Cat(chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xF4FF),
                                           chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xF5FF))))));
       },
       {.hz = boardtest::OpnToneHz(1500000.0), .hi_hz = 800}, "", 0,
       {OkiNarrow(TaskForceHarrierDriver::kOkiRate, 8), OkiNarrow(TaskForceHarrierDriver::kOkiRate, 12)}},
      // Nostradamus's NMI takes the code at port 80h and keys the YMF286's FM
      // tone at ports 0/1.
      {"face", "nost",
       [] {
         return Z80Title(boardtest::Z80NmiProgram(0x40000, 0xE000, {0xDB, 0x80}, 0x10,
                                                  boardtest::Z80WritesOut(neogeotest::FmToneWrites(), 0x00, 0x01)));
       },
       {.hz = neogeotest::FmHz() * SandScorpionDriver::kOpnbClock / 8000000.0}},
      // The FG-2's code comes as two bytes at port 11h, the second its low
      // byte: the program polls for it and keys the YM2203 at ports 40h/41h.
      {"fuuki", "fg2",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x6000, 0x7FF0, {0xDB, 0x11}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x40, 0x41)));
       },
       {.hz = boardtest::OpnToneHz(FuukiFg2Driver::kFmClock)}},
      // Itazura Tenshi polls port 0 and keys AY 1 (select 87h, data 86h).
      {"nichibutsu", "itaten",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x2000, 0xE800, {0xDB, 0x00}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::AyToneWrites(kAy1248Period),
                                                                           0x87, 0x86)));
       },
       {.hz = DachokerDriver::kPsgClock / (16.0 * kAy1248Period), .lo_hz = 100, .hi_hz = 4000}},
      // Strikers 1945 polls port 10h and keys the YMF278B's wave 0 (ports
      // 0Ah-0Dh) on the FG-3's looping sine.
      {"psikyo", "s1945",
       [] {
         std::vector<uint8_t> tone = boardtest::Z80WritesOut({{0x05, 0x03}}, 0x0A, 0x0B);
         const std::vector<uint8_t> key = boardtest::Z80WritesOut(fuukitest::WaveKeyWrites(1), 0x0C, 0x0D);
         tone.insert(tone.end(), key.begin(), key.end());
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", boardtest::Z80PollProgram(0x8000, 0x8200, {0xDB, 0x10}, 0x10, tone)},
                         {"wave.bin", fuukitest::SineWaveRom()}},
             .roms = {{"code", "snd.bin"}, {"pcm", "wave.bin"}}, .code = 0x10};
       },
       {.hz = fuukitest::kWaveHz}},
      // Batrider's NMI takes the code's low byte at port 4Ah and keys the
      // YM2151 at ports 80h/81h.
      {"raizing", "batrider",
       [] { return Z80Title(Z80NmiCallProgram(0x10000, 0xFFF0, {0xDB, 0x4A},
                                              boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x80, 0x81))); },
       {.hz = boardtest::OpmToneHz(4000000.0)}},
      {"namco", "na1", &Na1Title,
       {.hz = kNa1Frequency * 2.0 * NamcoNA1Driver::kC219Rate / 65536.0 / kNa1PeriodBytes}},
  };
}

}  // namespace tonetable
