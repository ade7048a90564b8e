// Tone rows of the boards in drivers/sega.
#include "drivers/sega/sega_smgp_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/sega/angelkids_fixture.h"
#include "tests/drivers/sega/ay_boards_fixture.h"
#include "tests/drivers/sega/bankp_fixture.h"
#include "tests/drivers/sega/c2_fixture.h"
#include "tests/drivers/sega/congo_fixture.h"
#include "tests/drivers/sega/dreamcat_fixture.h"
#include "tests/drivers/sega/hangon_fixture.h"
#include "tests/drivers/sega/megadrive_fixture.h"
#include "tests/drivers/sega/megadrive_z80_fixture.h"
#include "tests/drivers/sega/model2_fixture.h"
#include "tests/drivers/sega/model_scsp_fixture.h"
#include "tests/drivers/sega/pengo_fixture.h"
#include "tests/drivers/sega/pico_fixture.h"
#include "tests/drivers/sega/s16a_fixture.h"
#include "tests/drivers/sega/s16b_fixture.h"
#include "tests/drivers/sega/sg1000_fixture.h"
#include "tests/drivers/sega/sega32_fixture.h"
#include "tests/drivers/sega/sys1_fixture.h"
#include "tests/drivers/sega/system18_fixture.h"
#include "tests/drivers/sega/system24_fixture.h"
#include "tests/drivers/sega/systeme_ufo_fixture.h"
#include "tests/drivers/sega/ufocatch_fixture.h"
#include "tests/drivers/sega/xboard_fixture.h"
#include "tests/drivers/sega/yamato_fixture.h"
#include "tests/drivers/sega/ym3438_tone.h"
#include "tests/support/crc_forge.h"

namespace tonetable {

namespace {

// A title whose program is one "code" member: the Z80 sound boards below.
boardtest::CatalogueTitle SoundTitle(const std::vector<uint8_t>& program, int code) {
  return {.members = {{"sound.bin", program}}, .roms = {{"code", "sound.bin"}}, .code = code};
}

// A SEGAPCM voice looping the sine samples (xboardtest::SineRom: 256
// bytes, 32 a period) at `pitch` / 256 bytes a chip sample, at full volume:
// its registers in the window at `window`, voice `voice`'s block (the
// 8-voice chip of the YM2203 boards has its blocks from 40h). The rows
// sound each board's last voice, whose flags register (FEh) is the top of
// the window.
std::vector<std::pair<uint16_t, uint8_t>> SegaPcmVoice(uint16_t window, bool eight_voices, int voice, uint8_t pitch) {
  const uint16_t low = uint16_t(window + (eight_voices ? 0x40 : 0) + 8 * voice), high = uint16_t(low | 0x80);
  return {{uint16_t(high + 6), 0x01}, {uint16_t(high + 4), 0x00}, {uint16_t(high + 5), 0x00},
          {uint16_t(low + 4), 0x00},  {uint16_t(low + 5), 0x00},  {uint16_t(low + 6), 0x00},
          {uint16_t(low + 7), pitch}, {uint16_t(low + 2), 0x7F},  {uint16_t(low + 3), 0x7F},
          {uint16_t(high + 6), 0x00}};
}
constexpr double SegaPcmHz(double chip_rate, uint8_t pitch) { return chip_rate * pitch / 256.0 / 32.0; }
boardtest::ToneCheck SegaPcmTone(double chip_rate, uint8_t pitch) {
  const double hz = SegaPcmHz(chip_rate, pitch);
  return {.hz = hz, .min_rms = 1.0, .lo_hz = hz * 0.9, .hi_hz = hz * 1.1};
}
// A title of `program` with the sine samples as "pcm".
boardtest::CatalogueTitle WithSine(boardtest::CatalogueTitle t) {
  t.members.push_back({"pcm.bin", xboardtest::SineRom()});
  t.roms.push_back({"pcm", "pcm.bin"});
  return t;
}
// The Hang On family's YM2203 boards: the YM2203 tone (4 MHz, 868 Hz) and
// SEGAPCM voice 7 at pitch 40h (8 MHz / 128: 488 Hz).
const boardtest::ToneCheck kHangOnOpn = chipvoice::Band({.hz = hangontest::ToneHz()}, 800, 940);
constexpr double kHangOnPcmRate = 8000000.0 / 128;
std::vector<uint8_t> HangOnBody(uint16_t pcm_window) {
  return chipvoice::Cat(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xD000, 0xD001),
                        chipvoice::Z80Stores(SegaPcmVoice(pcm_window, true, 7, 0x40)));
}
// The X board's program with its YM2151 (ports 00h/01h, 4 MHz: 492 Hz)
// and 315-5218 voice 15 at pitch 40h (16 MHz / 512: 244 Hz): code 1,
// polled at `poll` (or, on the NMI boards, read from port 40h by the NMI),
// keys both once.
boardtest::CatalogueTitle XBoardBothTitle(uint16_t poll = 0xF800, bool nmi = false) {
  const std::vector<uint8_t> body =
      chipvoice::Z80Once(0xF200, chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x00, 0x01),
                                                chipvoice::Z80Stores(SegaPcmVoice(0xF000, false, 15, 0x40))));
  const std::vector<uint8_t> program =
      nmi ? boardtest::Z80HandlerProgram(0x10000, 0x0000, true, {0xDB, 0x40}, xboardtest::kToneCode, body)
          : boardtest::Z80PollProgram(0x10000, 0x0000, {0x3A, uint8_t(poll), uint8_t(poll >> 8)}, xboardtest::kToneCode,
                                      body);
  return WithSine(SoundTitle(program, xboardtest::kToneCode));
}
const boardtest::ToneCheck kXBoardOpm = chipvoice::Band({.hz = boardtest::OpmToneHz(4000000.0)}, 450, 540);
const boardtest::ToneCheck kXBoardPcm = SegaPcmTone(16000000.0 / 512, 0x40);

// The System 16B program (s16btest::Z80Program) whose code 1 also keys the
// YM2151 (ports 00h/01h) with the uPD7759's stream.
std::vector<uint8_t> S16BBothProgram() {
  boardtest::Image p(0x8000);
  p.emit({0xF3, 0x31, 0x00, 0x00, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  const std::vector<uint8_t> body =
      chipvoice::Cat({0x21, 0x00, 0x80, 0x22, 0x00, 0xF8, 0x3E, 0x40, 0xD3, 0x40, 0x3E, 0xC0, 0xD3, 0x40},
                     boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x00, 0x01));
  // 0038: PUSH AF / IN A,(C0h) / LD (F804h),A / CP 01h / CALL Z,0100h /
  // POP AF / EI / RETI; the body at 0100h.
  p.at(0x0038).emit({0xF5, 0xDB, 0xC0, 0x32, 0x04, 0xF8, 0xFE, s16btest::kStartCode, 0xCC, 0x00, 0x01});
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0100).emit(body).emit({0xC9});
  p.at(0x0066).emit({0xF5, 0xE5, 0x2A, 0x00, 0xF8, 0x7E, 0xD3, 0x80, 0x23, 0x22, 0x00, 0xF8});
  p.emit({0x2A, 0x02, 0xF8, 0x23, 0x22, 0x02, 0xF8, 0xE1, 0xF1, 0xED, 0x45});
  return p.bytes;
}

// Bingo Circus: the NMI (0066h) takes the code from port C0h and, for 10h,
// calls 0100h, which keys the YM2151 (ports 00h/01h) and starts uPD7759
// sample 0 once.
std::vector<uint8_t> BingoBothProgram() {
  boardtest::Image p(0x200);
  p.emit({0xF3, 0x31, 0xF0, 0xFF, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xDB, 0xC0, 0xFE, 0x10, 0xCC, 0x00, 0x01, 0xF1, 0xED, 0x45});
  p.at(0x0100)
      .emit(chipvoice::Z80Once(0xFF00, chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x00, 0x01),
                                                      chipvoice::Cat(chipvoice::Z80Out({0x01}, 0x40),
                                                                     chipvoice::Z80Out({0x00}, 0x80)))))
      .emit({0xC9});
  return p.bytes;
}

// Its sample ROM: the port 40h write copies the low bank (20000h) over the
// first 128 KB, so the sine sits in both.
std::vector<uint8_t> BingoSamples() {
  const std::vector<uint8_t> bank = chipvoice::Upd7759SineRom(0x20000);
  std::vector<uint8_t> rom = bank;
  rom.insert(rom.end(), bank.begin(), bank.end());
  return rom;
}

// The X board's program, polling its code at `poll`, with the sine samples.
boardtest::CatalogueTitle XBoardTitle(uint16_t poll = 0xF800) {
  return {.members = {{"main.bin", xboardtest::Z80Program(poll)}, {"pcm.bin", xboardtest::SineRom()}},
          .roms = {{"code", "main.bin"}, {"pcm", "pcm.bin"}}, .code = xboardtest::kToneCode};
}

// The System C-2 game in its even and odd halves, with the routines'
// addresses.
boardtest::CatalogueTitle SystemCTitle() {
  const boardtest::Image p = c2test::Program();
  return {.members = {{"even.bin", p.Half(true, 0x2000)}, {"odd.bin", p.Half(false, 0x2000)}},
          .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, .options = c2test::GameOptions(),
          .code = c2test::kToneCode};
}

}  // namespace

std::vector<Row> RowsSega() {
  return {
      // The X board's Z80 loops a sine on the SegaPCM; System 16A's keys
      // the YM2151; System 16B's streams a 1 kHz sine through the uPD7759.
      {"sega", "aburner", [] { return XBoardTitle(); }, {.hz = xboardtest::ToneHz(), .lo_hz = 100.0}},
      // The X board's YM2151 with its 315-5218's last voice.
      {"sega", "aburner", [] { return XBoardBothTitle(0xF800, true); }, kXBoardOpm, "both", 0, {kXBoardPcm}},
      // The same program on the Enduro Racer board's SEGAPCM, the Out Run
      // bootleg set's mirrored sample banks and Super Monaco GP, which
      // leaves its code at F810h.
      {"sega", "eropm", [] { return XBoardTitle(); }, {.hz = xboardtest::ToneHz(), .lo_hz = 100.0}},
      {"sega", "eropm", [] { return XBoardBothTitle(); }, kXBoardOpm, "both", 0, {kXBoardPcm}},
      {"bootleg", "outrun", [] { return XBoardTitle(); }, {.hz = xboardtest::ToneHz(), .lo_hz = 100.0}},
      {"sega", "spmonaco", [] { return XBoardTitle(SuperMonacoGPDriver::kCodeAddress); },
       {.hz = xboardtest::ToneHz(), .lo_hz = 100.0}},
      {"sega", "spmonaco", [] { return XBoardBothTitle(SuperMonacoGPDriver::kCodeAddress); }, kXBoardOpm, "both", 0,
       {kXBoardPcm}},
      // The Hang On family's YM2203 boards: Hang On's NMI reads C000h, Space
      // Harrier's port 40h; Enduro Racer polls C000h.
      // Each with its SEGAPCM's last voice: Hang On's and Space Harrier's
      // window at E000h, Enduro Racer's at E000h (one YM2203, written at
      // D000h here) or F000h (two, the 16-voice chip at 16 MHz, the code at
      // F800h).
      {"sega", "hangon",
       [] {
         return WithSine(SoundTitle(boardtest::Z80HandlerProgram(0x4000, 0x0000, true, {0x3A, 0x00, 0xC0},
                                                                 hangontest::kToneCode, HangOnBody(0xE000)),
                                    hangontest::kToneCode));
       },
       kHangOnOpn, "", 0, {SegaPcmTone(kHangOnPcmRate, 0x40)}},
      {"sega", "sharrier",
       [] {
         return WithSine(SoundTitle(
             boardtest::Z80HandlerProgram(0x4000, 0x0000, true, {0xDB, 0x40}, hangontest::kToneCode, HangOnBody(0xE000)),
             hangontest::kToneCode));
       },
       kHangOnOpn, "", 0, {SegaPcmTone(kHangOnPcmRate, 0x40)}},
      {"sega", "eropn",
       [] {
         return WithSine(SoundTitle(boardtest::Z80PollProgram(0x4000, 0xF000, {0x3A, 0x00, 0xC0}, hangontest::kToneCode,
                                                              HangOnBody(0xE000)),
                                    hangontest::kToneCode));
       },
       kHangOnOpn, "", 0, {SegaPcmTone(kHangOnPcmRate, 0x40)}},
      {"sega", "eropnx2",
       [] {
         return WithSine(SoundTitle(
             boardtest::Z80PollProgram(0x4000, 0x0000, {0x3A, 0x00, 0xF8}, hangontest::kToneCode,
                                       chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01),
                                                      chipvoice::Z80Stores(SegaPcmVoice(0xF000, false, 15, 0x40)))),
             hangontest::kToneCode));
       },
       kHangOnOpn, "", 0, {SegaPcmTone(16000000.0 / 512, 0x40)}},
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
      {"sega", "system16b",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"main.bin", S16BBothProgram()}, {"adpcm.bin", s16btest::SineStream(1000.0, 60)}},
             .roms = {{"code", "main.bin"}, {"adpcm", "adpcm.bin"}}, .code = s16btest::kStartCode};
       },
       {.hz = 1000.0, .lo_hz = 900.0, .hi_hz = 1100.0}, "both", 0, {kXBoardOpm}},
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
      // Bingo Circus's uPD7759 (ROM mode): reset high at port 40h (which
      // also banks the ROM), the number at port 80h starts it.
      {"sega", "bingoc",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"sound.bin", BingoBothProgram()},
                         {"adpcm.bin", BingoSamples()}},
             .roms = {{"code", "sound.bin"}, {"adpcm", "adpcm.bin"}}, .code = 0x10};
       },
       chipvoice::Band({.hz = boardtest::OpmToneHz(4000000.0)}, 450, 540), "upd", 0, {chipvoice::Upd7759Tone()}},
      // The sound boards of one program ROM: each polls, latches or takes
      // its NMI's code and keys its chip's tone.
      {"sega", "angelkds", [] { return SoundTitle(angelkidstest::PollingProgram(), angelkidstest::kToneCode); },
       {.hz = boardtest::OpnToneHz(4000000.0)}},
      {"sega", "yamato", [] { return SoundTitle(yamatotest::Program(), yamatotest::kToneCode); },
       {.hz = yamatotest::kToneHz}},
      {"sega", "119", [] { return SoundTitle(ayboardstest::Program119(), ayboardstest::kToneCode); },
       {.hz = ayboardstest::ToneHz(Sega119Driver::kPsgClock)}},
      {"sega", "calorie", [] { return SoundTitle(ayboardstest::ProgramCalorie(), ayboardstest::kToneCode); },
       {.hz = ayboardstest::ToneHz(CalorieDriver::kPsgClock)}},
      {"sega", "congo", [] { return SoundTitle(congotest::CongoProgram(), congotest::kToneCode); },
       {.hz = congotest::kToneHz}},
      {"sega", "sindbadm", [] { return SoundTitle(congotest::SindbadProgram(), congotest::kToneCode); },
       {.hz = congotest::kToneHz}},
      {"sega", "ufocatch", [] { return SoundTitle(ufocatchtest::Program(), ufocatchtest::kToneCode); },
       {.hz = ufocatchtest::kToneHz}},
      {"sega", "system1", [] { return SoundTitle(segasys1test::Program(), segasys1test::kToneCode); },
       {.hz = segasys1test::ToneHz(2000000)}},
      // Dream Catcher loops a square it wrote into wave memory: one sample
      // per clock / 308, 64 a period.
      {"sega", "dreamcat", [] { return SoundTitle(dreamcattest::ToneProgram(), dreamcattest::kToneCode); },
       {.hz = 6400000.0 / 308.0 / 64.0}},
      // Pengo's tune start sounds voice 0 of the wave generator.
      {"sega", "pengo",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"game.bin", pengotest::GameProgram()}, {"wave.bin", pengotest::WaveRom()}},
             .roms = {{"code", "game.bin"}, {"pcm", "wave.bin"}}, .code = 0x01};
       },
       {.hz = pengotest::kToneHz}},
      // Bank Panic and Combat Hawk: the code through the game's idle loop to
      // its request routine, SN76489 #1's tone.
      {"sega", "bankp",
       [] {
         return boardtest::CatalogueTitle{.members = {{"game.bin", bankptest::Program(bankptest::kBankPanic)}},
                                          .roms = {{"code", "game.bin"}}, .code = bankptest::kToneCode};
       },
       {.hz = bankptest::kToneHz}},
      {"sega", "combh",
       [] {
         return boardtest::CatalogueTitle{.members = {{"game.bin", bankptest::Program(bankptest::kCombatHawk)}},
                                          .roms = {{"code", "game.bin"}}, .code = bankptest::kToneCode};
       },
       {.hz = bankptest::kToneHz}},
      // System C and C-2 call the game's code routine, which keys the
      // YM3438.
      {"sega", "systemc", &SystemCTitle, {.hz = c2test::ToneHz(), .lo_hz = 200.0}},
      {"sega", "systemc2", &SystemCTitle, {.hz = c2test::ToneHz(), .lo_hz = 200.0}},
      // The Pico cartridge known by its CRC (the shipped row of 190DADBE):
      // its frame routine sets the SEGA PSG's tone.
      {"sega", "pico",
       [] {
         std::vector<uint8_t> cart = picotest::Cartridge(0x17CB8);
         mirl_test::ForgeCrc(cart, cart.size(), 0x190DADBE);
         return boardtest::CatalogueTitle{.members = {{"cart.bin", cart}}, .roms = {{"code", "cart.bin"}},
                                          .code = 0x0105, .play_ms = 1500};
       },
       {.hz = 3579545.0 / (32 * picotest::kTonePeriod), .skip = 0.3, .fft = 32768, .lo_hz = 100, .hi_hz = 4000}},
      // The SG-1000 cartridge known by its CRC (the shipped row of
      // C5A67B95): its update routine sets the PSG's tone.
      {"sega", "sg1000",
       [] {
         return boardtest::CatalogueTitle{.members = {{"cart.sg", sg1000test::Cartridge()}},
                                          .roms = {{"code", "cart.sg"}}, .code = 0x01};
       },
       {.hz = sg1000test::kToneHz, .lo_hz = 100, .hi_hz = 4000}},
      // System 32 polls its code at the code_addr default E000h; Multi 32
      // a code below 100h, at E700h.
      {"sega", "system32",
       [] {
         return boardtest::CatalogueTitle{.members = {{"main.bin", sega32test::PollingProgram(0xE000)}},
                                          .roms = {{"code", "main.bin"}}, .code = sega32test::kToneCode};
       },
       {.hz = segatest::Ym3438ToneHz(), .lo_hz = 200.0}},
      {"sega", "system_multi",
       [] {
         return boardtest::CatalogueTitle{.members = {{"main.bin", sega32test::PollingProgram(0xE700)}},
                                          .roms = {{"code", "main.bin"}}, .code = sega32test::kToneCode};
       },
       {.hz = segatest::Ym3438ToneHz(), .lo_hz = 200.0}},
      // Model 2's 68000 takes the code's bytes at its level 2 and keys the
      // YM3438; Model 2A's keys a sample on the SCSP.
      {"sega", "model2",
       [] {
         return boardtest::CatalogueTitle{.members = model2test::ProgramMembers(), .roms = model2test::ProgramRoms(),
                                          .code = model2test::kToneCode};
       },
       {.hz = segatest::Ym3438ToneHz(), .skip = 0.2, .lo_hz = 200.0}},
      {"sega", "model2a",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", scsptest_board::Program()}},
                                          .roms = {{"code", "prog.bin", scsptest_board::kRomOffset}}, .code = 0x1234};
       },
       {.hz = scsptest_board::ToneHz(), .min_rms = 1000.0, .lo_hz = 100.0}},
      // System 18's NMI calls the YM3438 tone for one code and loops a
      // square in the RF5C68's wave memory for another.
      {"sega", "system18",
       [] {
         return boardtest::CatalogueTitle{.members = system18test::Members(), .roms = system18test::kRoms,
                                          .code = system18test::kToneCode};
       },
       {.hz = system18test::ToneHz(), .lo_hz = 200.0}, "fm"},
      {"sega", "system18",
       [] {
         return boardtest::CatalogueTitle{.members = system18test::Members(), .roms = system18test::kRoms,
                                          .code = system18test::kWaveCode};
       },
       {.hz = system18test::kWaveHz, .lo_hz = 200.0}, "pcm"},
      // System 24's song routine, named by the options, keys the YM2151.
      {"sega", "system24",
       [] {
         return boardtest::CatalogueTitle{.members = {{"disk.bin", system24test::ToneDisk()}},
                                          .roms = {{"disk", "disk.bin"}},
                                          .options = {{"sound_addr", system24test::kSong},
                                                      {"se_addr", system24test::kEffect},
                                                      {"stop_addr", system24test::kStopRoutine},
                                                      {"irq_addr", system24test::kIrq}},
                                          .code = 0x01};
       },
       {.hz = boardtest::OpmToneHz(4000000.0), .lo_hz = 200.0}},
      // System E's game 6 (known by its CRC) keys the PSG from its frame
      // routine; the YM3438 UFO Catcher boards' interrupt routine calls the
      // tone for the code.
      {"sega", "systeme",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"main.bin", systemeufotest::SysEImage(0x9000, systemeufotest::kGame6Crc)}},
             .roms = {{"code", "main.bin"}}, .code = systemeufotest::kToneCode};
       },
       {.hz = systemeufotest::kPsgHz, .lo_hz = 100.0}},
      {"sega", "newufo",
       [] {
         return boardtest::CatalogueTitle{.members = {{"main.bin", systemeufotest::UfoProgram()}},
                                          .roms = {{"code", "main.bin"}}, .code = systemeufotest::kToneCode};
       },
       {.hz = segatest::Ym3438ToneHz(), .lo_hz = 200.0}},
      {"sega", "ufo21",
       [] {
         return boardtest::CatalogueTitle{.members = {{"main.bin", systemeufotest::UfoProgram()}},
                                          .roms = {{"code", "main.bin"}}, .code = systemeufotest::kToneCode};
       },
       {.hz = segatest::Ym3438ToneHz(), .lo_hz = 200.0}},
  };
}

}  // namespace tonetable
