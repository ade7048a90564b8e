// Tone rows of the boards in drivers/tatsumi to drivers/zxspectrum.
#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/tehkan/starforce_driver.h"
#include "drivers/toaplan/toaplan_tp_driver.h"
#include "drivers/upl/mouser_driver.h"
#include "drivers/videosystem/videosystem_opna.h"
#include "drivers/yubis/yubis_hexa_driver.h"
#include "drivers/yunsung/yunsun16_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/jaleco/jaleco_ym2203_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/drivers/technos/technos_fixture.h"
#include "tests/drivers/tecmo/tecmo_fixture.h"
#include "tests/drivers/tehkan/starforce_fixture.h"
#include "tests/drivers/toaplan/toaplan_fixture.h"
#include "tests/drivers/toaplan/toaplan_m68k_fixture.h"
#include "tests/drivers/universal/universal_fixture.h"
#include "tests/drivers/upl/upl_psg_fixture.h"
#include "tests/drivers/yunsung/yunsun16_fixture.h"

namespace tonetable {

namespace {

// The Tecmo boards take the code with an NMI (tests/drivers/tecmo): read
// from `latch`, the tone written through `chip` and the port after it.
boardtest::CatalogueTitle TecmoNmi(uint16_t latch, uint16_t stack, const std::vector<std::pair<uint8_t, uint8_t>>& tone,
                                   uint16_t chip) {
  return Z80Title(boardtest::Z80HandlerProgram(0x8000, stack, true, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10,
                                               boardtest::Z80WritesStore(tone, chip, uint16_t(chip + 1))));
}
// The same with the MSM6295 at `oki` starting its phrase (a triangle of
// four samples) after the tone.
boardtest::CatalogueTitle TecmoNmiAndOki(uint16_t latch, uint16_t stack,
                                         const std::vector<std::pair<uint8_t, uint8_t>>& tone, uint16_t chip,
                                         uint16_t oki) {
  std::vector<uint8_t> body = boardtest::Z80WritesStore(tone, chip, uint16_t(chip + 1));
  const std::vector<uint8_t> start = chipvoice::Z80Store(chipvoice::OkiStartBytes(), oki);
  body.insert(body.end(), start.begin(), start.end());
  boardtest::CatalogueTitle t =
      Z80Title(boardtest::Z80HandlerProgram(0x8000, stack, true, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10, body));
  t.members.push_back({"pcm.bin", chipvoice::OkiPhraseRom(0x10000, 4)});
  t.roms.push_back({"pcm", "pcm.bin"});
  return t;
}
// The later Tecmo boards' MSM6295 plays 7,575 samples a second.
const boardtest::ToneCheck kTecmoOki = chipvoice::OkiTone(7575.0, 4);

// Ghox's Z180 polls the shared byte at C000h, then banks the YM2151 (at
// 8000Eh) into its bank area (CBAR F8h: 8000h-EFFFh; BBR 78h: logical 8000h
// is 80000h) and keys the tone there.
std::vector<uint8_t> GhoxProgram() {
  std::vector<uint8_t> body = {0x3E, 0x78, 0xED, 0x39, 0x39};  // LD A,78h / OUT0 (39h),A
  const std::vector<uint8_t> tone = boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0x800E, 0x800F);
  body.insert(body.end(), tone.begin(), tone.end());
  boardtest::Image p(0x4000);
  // DI / LD SP,0FFF0h / LD A,0F8h / OUT0 (3Ah),A, then the poll.
  p.emit({0xF3, 0x31, 0xF0, 0xFF, 0x3E, 0xF8, 0xED, 0x39, 0x3A});
  const size_t loop = p.pc;
  p.emit({0x3A, 0x00, 0xC0, 0xFE, 0x10, 0x20, uint8_t(int(loop) - int(p.pc + 7))});
  p.emit(body).emit({0x18, 0xFE});
  return p.bytes;
}

}  // namespace

std::vector<Row> RowsTToZ() {
  return {
      // Tecmo: the NMI boards, their latches and chips.
      {"tecmo", "gemini",
       [] { return Z80Title(tecmotest::GeminiProgram()); }, {.hz = tecmotest::kOplToneHz}},
      {"tecmo", "rygar", [] { return TecmoNmi(0xC000, 0x4800, boardtest::OplToneWrites(), 0x8000); },
       {.hz = tecmotest::kOplToneHz}},
      // Ninja Gaiden's tone on its second YM2203 (F820h), the MSM6295 at
      // F800h; Super Pinball Action's at F800h, Tecmo16's at FC00h.
      {"tecmo", "gaiden", [] { return TecmoNmiAndOki(0xFC20, 0xF800, boardtest::OpnToneWrites(), 0xF820, 0xF800); },
       {.hz = boardtest::OpnToneHz(4000000.0), .hi_hz = 1400}, "", 0, {kTecmoOki}},
      {"tecmo", "spbactn", [] { return TecmoNmiAndOki(0xFC20, 0xF800, boardtest::OplToneWrites(), 0xF810, 0xF800); },
       {.hz = tecmotest::kOplToneHz, .hi_hz = 1400}, "", 0, {kTecmoOki}},
      {"tecmo", "tecmo16", [] { return TecmoNmiAndOki(0xFC08, 0xF800, boardtest::OpmToneWrites(), 0xFC04, 0xFC00); },
       {.hz = boardtest::OpmToneHz(4000000.0), .hi_hz = 1400}, "", 0, {kTecmoOki}},
      {"tecmo", "tbowl", [] { return TecmoNmi(0xE010, 0xC800, boardtest::OplToneWrites(), 0xD000); },
       {.hz = tecmotest::kOplToneHz}},
      {"tecmo", "wc90", [] { return TecmoNmi(0xFC10, 0xF800, neogeotest::FmToneWrites(), 0xF800); },
       {.hz = neogeotest::FmHz()}},
      {"tecmo", "solomon",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x8000, 0x4800, true, {0x3A, 0x00, 0x80}, 0x10,
                                                      boardtest::Z80WritesOut(boardtest::AyToneWrites(213), 0x10, 0x11)));
       },
       {.hz = 1500000.0 / (16 * 213)}},
      // Every chip of Tecmo System at once: the YMF262 sine, the YMZ280B
      // square (the board clocks it at 16.9 MHz) and the MSM6295 (port 10h,
      // 15,151 samples a second), each in a band of its own (the square's
      // fifth and seventh harmonics kept out of the MSM6295's).
      {"tecmo", "tecmosys",
       [] {
         std::vector<uint8_t> body = boardtest::Z80WritesOut(toaplantest::OplToneWrites(), 0x00, 0x01);
         for (const std::vector<uint8_t>& more : {boardtest::Z80WritesOut(boardtest::Ymz280bToneWrites(), 0x60, 0x61),
                                                   chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x10)})
           body.insert(body.end(), more.begin(), more.end());
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", boardtest::Z80HandlerProgram(0x10000, 0xF700, true, {0xDB, 0x40}, 0x10, body)},
                         {"ymz.bin", boardtest::Ymz280bSquarePcm()},
                         {"oki.bin", chipvoice::OkiPhraseRom()}},
             .roms = {{"code", "prog.bin", 0}, {"pcm", "ymz.bin", 0}, {"pcm2", "oki.bin", 0}}, .code = 0x10};
       },
       {.hz = 512.0 * 14318180.0 / 288.0 / 65536.0, .lo_hz = 366, .hi_hz = 450}, "all", 0,
       {{.hz = 16900000.0 / 384 / 128, .lo_hz = 300, .hi_hz = 366},
        chipvoice::Band(chipvoice::OkiTone(15151.0), 1800, 2000)}},
      {"tecmo", "tecmosys",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", tecmotest::TecmoSysProgram()}, {"ymz.bin", boardtest::Ymz280bSquarePcm()}},
             .roms = {{"code", "prog.bin", 0}, {"pcm", "ymz.bin", 0}}, .code = tecmotest::kToneCode};
       },
       {.hz = 512.0 * 14318180.0 / 288.0 / 65536.0}},
      // Toaplan: the Z80, Z180, V25 and 68000 boards.
      {"toaplan", "generic", [] { return Z80Title(toaplantest::GenericProgram()); },
       {.hz = boardtest::OplToneHz(3500000.0)}},
      {"toaplan", "fireshrk", [] { return Z80Title(toaplantest::FireSharkProgram()); }, {.hz = toaplantest::kToneHz}},
      {"toaplan", "ghox", [] { return Z80Title(GhoxProgram()); }, {.hz = boardtest::OpmToneHz(3375000.0)}},
      {"toaplan", "wardner",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x8000, 0xD000, {0x3A, 0x00, 0xC0}, 0x10,
                                                   boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0x00, 0x01)));
       },
       {.hz = boardtest::OplToneHz(3500000.0)}},
      {"toaplan", "snowbros",
       [] {
         return Z80Title(boardtest::Z80HandlerProgram(0x8000, 0x8800, true, {0xDB, 0x04}, 0x10,
                                                      boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0x02, 0x03)));
       },
       {.hz = boardtest::OplToneHz(3000000.0)}},
      {"toaplan", "slapfght",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x2000, 0xD000, {0x3A, 0x00, 0xC8}, 0x10,
                                                   boardtest::Z80WritesStore(boardtest::AyToneWrites(213), 0xA080,
                                                                             0xA082)));
       },
       {.hz = 1500000.0 / (16 * 213)}},
      {"toaplan", "tp",
       [] {
         return boardtest::CatalogueTitle{.members = {{"code.bin", toaplantest::Board0Program()}},
                                          .roms = {{"code", "code.bin"}}, .options = {{"subtype", 0}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(ToaplanTPDriver::kOpmClock)}},
      {"toaplan", "truxton2",
       [] {
         return boardtest::CatalogueTitle{.members = {{"main.bin", toaplantest::TruxtonGame()}},
                                          .roms = {{"code", "main.bin"}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(3375000.0)}},
      {"hanafram", "snowbros2",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"main.bin", toaplantest::LowByteFirst(toaplantest::SnowBros2Game())}},
             .roms = {{"code", "main.bin"}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(3375000.0)}},
      {"toaplan", "enmadaio",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"main.bin", toaplantest::LowByteFirst(toaplantest::MailboxBoardGame(toaplantest::kEnmaDaio))}},
             .roms = {{"code", "main.bin"}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(3375000.0)}},
      // X-X Mission's board is the Jaleco YM2203 board's kin
      // (tests/drivers/jaleco).
      {"upl", "xxmissio", [] { return Z80Title(jaleco2203test::XxMissionProgram()); },
       {.hz = boardtest::OpnToneHz(1500000.0)}},
      // The YM2610 board polls port 86h, which clears as it is read.
      {"yubis", "hexaprs",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", boardtest::Z80PollProgram(0x1000, 0x9000, {0xDB, 0x86}, 0x10,
                                                                   boardtest::Z80WritesOut(neogeotest::FmToneWrites(), 0, 1))}},
             .roms = {{"code", "snd.bin"}}, .code = 0x10};
       },
       {.hz = neogeotest::FmHz() * YubisHexaDriver::kOpnbClock / 8000000.0, .skip = 0.2}},
      // The YMZ280B board takes the code with an NMI from port 04h.
      {"yubis", "hexaprsz",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", boardtest::Z80NmiProgram(0x1000, 0x9000, {0xDB, 0x04}, 0x10,
                                                              boardtest::Z80WritesOut(boardtest::Ymz280bToneWrites(), 0, 1))},
                         {"pcm.bin", boardtest::Ymz280bSquarePcm()}},
             .roms = {{"code", "snd.bin"}, {"pcm", "pcm.bin"}}, .code = 0x10};
       },
       {.hz = boardtest::kYmz280bSquareHz, .skip = 0.2}},
      // Yunsung's Z80: the OPL at ports 10h/11h, then the MSM6295 at port
      // 1Ch.
      {"yunsung", "nmg5",
       [] {
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"prog.bin",
                          boardtest::Z80NmiProgram(
                              0xE000, 0xE700, {0xDB, 0x18}, yunsungtest::kToneCode,
                              chipvoice::Cat(boardtest::Z80WritesOut(toaplantest::OplToneWrites(), 0x10, 0x11),
                                             chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x1C)))}},
             .roms = {{"code", "prog.bin", 0}},
             .code = yunsungtest::kToneCode});
       },
       {.hz = boardtest::OplToneHz(Yunsun16Driver::kOplClock), .skip = 0.2, .hi_hz = 800}, "", 0,
       {chipvoice::OkiTone(Yunsun16Driver::kPcmRate)}},
      // Double Dragon's 6809 keys the YM2151 at A4 for code 10h; Mr. Do's
      // Castle's NMI checks the message's sum and keys the first SN76489.
      {"technos", "ddragon", [] { return Z80Title(technostest::DoubleDragonToneProgram()); }, {.hz = 440.0}},
      {"universal", "docastle", [] { return Z80Title(universaltest::MailboxProgram(0xA000, 0xE000)); },
       {.hz = universaltest::kToneHz}},
      // Super Formula's start finishes on the sound thread; its NMI takes
      // port 07h and keys the YM2608 at ports 08h/09h, which at 8 MHz
      // divides as a YM2203 does at 4 MHz.
      {"videosystem", "tail2nos",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", boardtest::Z80NmiProgram(0x20000, 0x8000, {0xDB, 0x07}, 0x10,
                                                              boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x08,
                                                                                      0x09))}},
             .roms = {{"code", "snd.bin", 0}}, .code = 0x10};
       },
       {.hz = boardtest::OpnToneHz(VsOpnaBoard::kFmClock / 2.0)}},
      // Round Up 5's Z80 polls its mailbox at F58Ch and keys the YM2151 at
      // FFF0h, then starts the MSM6295 at FFF4h, the top of the chips'
      // window (15,151 samples a second; Big Fight's path).
      {"tatsumi", "roundup5",
       [] {
         return chipvoice::WithOkiRom(Z80Title(boardtest::Z80PollProgram(
             0x400, 0xFF00, {0x3A, 0x8C, 0xF5}, 0x10,
             chipvoice::Cat(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xFFF0, 0xFFF1),
                            chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xFFF4)))));
       },
       {.hz = boardtest::OpmToneHz(4000000.0), .hi_hz = 800}, "", 0,
       {chipvoice::Band(chipvoice::OkiTone(15151), 1830, 1960)}},
      // Star Force's custom tone loops the whole waveform at 125 kHz / (32 x
      // the time constant).
      // Star Force: the tone generator, and the third SN76489 at A000h, the
      // top of the chips' window.
      {"tehkan", "starforce",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", tehkantest::TonerProgram(
                                          0x10, boardtest::Z80BytesStore(boardtest::Sn76489ToneBytes(0x8E), 0xA000))},
                         {"dac.bin", tehkantest::SquareWave()}},
             .roms = {{"code", "prog.bin"}, {"dac", "dac.bin"}}};
       },
       {.hz = 125000.0 / (32 * 0x10), .min_rms = 50.0, .hi_hz = 340}, "", 0,
       {{.hz = StarforceDriver::kPsgClock / (32.0 * 0x8E), .lo_hz = 400, .hi_hz = 480}}},
      // Mouser's IRQ reads the latch and sets PSG 1's tone.
      {"upl", "mouser", [] { return Z80Title(upltest::MouserProgram()); },
       {.hz = upltest::AyToneHz(MouserDriver::kPsgClock)}},
      // Kunio-kun's IRQ keys the YM3526 tone for code 10h.
      {"technos", "kuniokun",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", technostest::KunioToneProgram()}, {"pcm.bin", std::vector<uint8_t>(0x20000)}},
             .roms = {{"code", "prog.bin", 0}, {"pcm", "pcm.bin", 0}}, .code = 0x10};
       },
       {.hz = boardtest::OplToneHz(3000000.0)}},
      // Mr. Do!'s 60 Hz routine plays the tone once its request flag is up.
      {"universal", "mrdo", [] { return Z80Title(universaltest::RequestProgram(), 0x110); },
       {.hz = universaltest::kToneHz}},
      // Ninja-Kun polls the code the main processor leaves at E001h; Nova
      // 2001's and Penguin-Kun Wars' games set the tone from their own
      // routines under the boot program; Super Elephant's patched start
      // reaches its polling loop.
      {"upl", "ninjakun",
       [] { return Z80Title(upltest::PollingProgram(0xF000, 0xE001, upltest::AyToneStores(0x8000, 0x8001))); },
       {.hz = upltest::AyToneHz(3000000.0)}},
      {"upl", "nova2001", [] { return Z80Title(upltest::NovaGame()); }, {.hz = upltest::AyToneHz(2000000.0)}},
      {"upl", "pkunwar", [] { return Z80Title(upltest::PenguinGame(), 6); }, {.hz = upltest::AyToneHz(1500000.0)}},
      {"upl", "superelephant", [] { return Z80Title(upltest::SuperElephantProgram()); },
       {.hz = upltest::AyToneHz(2000000.0)}},
      // Xain'd Sleena's IRQ handler keys YM2203 #1 for code 10h.
      {"technos", "xsleena",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", technostest::SleenaProgram()}},
                                          .roms = {{"code", "prog.bin", 0}}, .code = 0x10};
       },
       {.hz = boardtest::OpnToneHz(3000000.0)}},
      // Bogey Manor's game, patched into a sound player: its sound routine
      // keys AY #1 for code 10h at the latch.
      {"technos", "bogeyman",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", technostest::BogeyProgram()}},
                                          .roms = {{"code", "prog.bin", 0}}, .code = 0x10};
       },
       {.hz = 1500000.0 / (16 * technostest::kBogeyTonePeriod), .min_rms = 50.0}},
  };
}

}  // namespace tonetable
