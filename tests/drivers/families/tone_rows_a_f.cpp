// Tone rows of the boards in drivers/alpha to drivers/fuuki.
#include "drivers/alpha/alpha68k_driver.h"
#include "drivers/alpha/equites_driver.h"
#include "drivers/alpha/exctsccr_driver.h"
#include "drivers/alpha/kyros_driver.h"
#include "drivers/atari/jedi_driver.h"
#include "drivers/banpresto/ultraman_driver.h"
#include "drivers/dataeast/burgertime_driver.h"
#include "drivers/excellentsystem/aquarium_driver.h"
#include "drivers/face/sandscorpion_driver.h"
#include "tests/drivers/alpha/equites_fixture.h"
#include "tests/drivers/alpha/kyros_fixture.h"
#include "tests/drivers/atari/jedi_fixture.h"
#include "tests/drivers/atari/jsa_fixture.h"
#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/atari/tetris_fixture.h"
#include "tests/drivers/atlus/blazeon_fixture.h"
#include "tests/drivers/atlus/hebereke_fixture.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/bootleg/masao_fixture.h"
#include "tests/drivers/bootleg/ribootleg_fixture.h"
#include "tests/drivers/capcom/capcom1942_fixture.h"
#include "tests/drivers/capcom/cps1_fixture.h"
#include "tests/drivers/capcom/madgear_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"
#include "tests/drivers/capcom/qsound_fixture.h"
#include "tests/drivers/casio/pv2000_fixture.h"
#include "tests/drivers/dataeast/burgertime_fixture.h"
#include "tests/drivers/dataeast/decohu6280_fixture.h"
#include "tests/drivers/dataeast/karnov_fixture.h"
#include "tests/drivers/dooyong/dooyong_fixture.h"
#include "tests/drivers/dooyong/gundealr_fixture.h"
#include "tests/drivers/dynax/hanakanz_fixture.h"
#include "tests/drivers/eighting/bbakraid_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/fuuki/fuuki_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"
#include "tests/support/qsound_rom.h"

namespace tonetable {

namespace {

boardtest::CatalogueTitle BlazeOnBoard() {
  return {.members = {{"sound.bin", atlustest::Program()}, {"pcm.bin", atlustest::Pcm()}},
          .roms = {{"code", "sound.bin"}, {"pcm", "pcm.bin", 0x1234}}, .code = 0x10};
}
// Wing Force's: the tone routine (0200h, 11 calls of 6 bytes) also starts
// the MSM6295 at port 0Ah.
boardtest::CatalogueTitle WingForceBoard() {
  return chipvoice::WithOkiRom(Z80Title(chipvoice::Z80Extended(atlustest::Program(), 0x0200 + 11 * 6,
                                                                chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x0A))));
}

// The Mad Gear board's design with its latch, chips and stack elsewhere:
// the NMI calls the routine that keys both YM2203.
std::vector<uint8_t> MadGearBoth(uint16_t latch, uint16_t opn1, uint16_t opn2, uint16_t stack) {
  boardtest::Image p(0x10000);
  p.bytes = boardtest::Z80NmiProgram(0x10000, stack, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10,
                                     {0xCD, 0x00, 0x02});
  p.at(0x0200)
      .emit(boardtest::Z80WritesStore(capcomtest::OpnToneWrites(), opn1, uint16_t(opn1 + 1)))
      .emit(boardtest::Z80WritesStore(capcomtest::OpnToneWrites(), opn2, uint16_t(opn2 + 1)))
      .emit({0xC9});
  return p.bytes;
}

// The Hebereke board whose tone routine also starts the MSM6295 (port 80h)
// on the phrase ROM.
boardtest::CatalogueTitle HeberekeBoardAndOki() {
  const size_t end = 0x0100 + boardtest::Z80WritesOut(neogeotest::FmToneWrites(), 0x00, 0x01).size();
  return {.members = {{"snd.bin", chipvoice::Z80Extended(heberekefix::Program(), end,
                                                         chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x80))},
                      {"pcm.bin", chipvoice::OkiPhraseRom()}},
          .roms = {{"code", "snd.bin"}, {"pcm", "pcm.bin"}}, .code = 0x10};
}


// The Alpha 68K-II program polls port 0 for code 10h, acknowledges it and
// keys the YM2203 tone (ports 0Ch/0Dh).
//   0000  DI / LD SP,8800h / JP 0100h
//   0066  RETN
//   0100  poll: IN A,(00h) / CP 10h / JR NZ,poll / OUT (00h),A / tone writes / JR $
std::vector<uint8_t> Alpha68kToneProgram() {
  boardtest::Image p(0x8000);
  p.emit({0xF3, 0x31, 0x00, 0x88, 0xC3, 0x00, 0x01});
  p.at(0x0066).emit({0xED, 0x45});
  p.at(0x0100).emit({0xDB, 0x00, 0xFE, 0x10, 0x20, 0xFA, 0xD3, 0x00});
  p.emit(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x0C, 0x0D)).emit({0x18, 0xFE});
  return p.bytes;
}

// Exciting Soccer's program polls the latch and, for code 10h, keys a tone
// on AY 1 (ports 83h/82h):
//   0000  DI / LD SP,0A800h
//   0004  poll: LD A,(0C00Dh) / CP 10h / JR NZ,poll
//   000B  AY 1 tone writes / JR $
//   0066  RETN
constexpr uint16_t kExctSccrAyPeriod = 254;  // 1,789,772 / (16 x 254) = 440.4 Hz
std::vector<uint8_t> ExctSccrToneProgram() {
  boardtest::Image p(0x9000);
  p.emit({0xF3, 0x31, 0x00, 0xA8});
  p.emit({0x3A, 0x0D, 0xC0, 0xFE, 0x10, 0x20, 0xF9});
  p.emit(boardtest::Z80WritesOut(boardtest::AyToneWrites(kExctSccrAyPeriod), 0x83, 0x82)).emit({0x18, 0xFE});
  p.at(0x0066).emit({0xED, 0x45});
  return p.bytes;
}

// System 1's NMI reads the latch (1810h) and for 10h keys a YM2151 tone at
// 1800h/1801h.
std::vector<uint8_t> Sys1ToneProgram() {
  boardtest::Image p = m6502test::Program(0x4000, 0x4100, 0x4300, false);
  const std::vector<uint8_t> tone = m6502test::WritesStore(boardtest::OpmToneWrites(), 0x1800, 0x1801);
  p.at(0x4100).emit({0x48, 0xAD, 0x10, 0x18, 0xC9, 0x10, 0xD0, uint8_t(tone.size())}).emit(tone).emit({0x68, 0x40});
  p.at(0x4300).emit({0x40});
  return p.bytes;
}

}  // namespace

std::vector<Row> RowsAToF() {
  return {
      {"alpha", "equites", [] { return Z80Title(equitestest::Program(), equitestest::kToneCode); },
       {.hz = EquitesDriver::kPsgClock / (16.0 * equitestest::kAyTonePeriod), .min_rms = 20.0, .fft = 32768,
        .lo_hz = 100, .hi_hz = 4000}},
      {"atari", "jsa1",
       [] {
         return boardtest::CatalogueTitle{.members = {{"code.bin", jsatest::ToneProgram()}},
                                          .roms = {{"code", "code.bin", 0}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      // Tetris's game starts its sound on the POKEY for the code.
      {"atari", "tetris",
       [] {
         return boardtest::CatalogueTitle{.members = {{"game.bin", tetristest::Game()}},
                                          .roms = {{"code", "game.bin", 0}}, .code = 0x10};
       },
       {.hz = m6502test::PokeyToneHz(1789772.0, tetristest::kDivider), .min_rms = 20.0}},
      // Mazinger's NMI takes the code from port 30h, keys the SSG and starts
      // the MSM6295 (port 70h; banks 0 and 1 into its window at 74h first).
      {"banpresto", "mazinger",
       [] {
         boardtest::Image p(0x10000);
         p.emit({0xF3, 0x31, 0xF0, 0xFF, 0x18, 0xFE});
         const std::vector<uint8_t> tone =
             chipvoice::Cat(boardtest::Z80WritesOut(boardtest::AyToneWrites(0x40), 0x50, 0x51),
                            chipvoice::Cat(chipvoice::Z80Out({0x10}, 0x74),
                                           chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x70)));
         p.at(0x0066).emit({0xF5, 0xDB, 0x30}).emit(boardtest::Z80IfA(0x10, tone)).emit({0xF1, 0xED, 0x45});
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"prog.bin", p.bytes}}, .roms = {{"code", "prog.bin"}}, .code = 0x10});
       },
       {.hz = 4000000.0 / 32 / 0x40, .lo_hz = 1700, .hi_hz = 2300}, "", 0, {chipvoice::OkiTone(8000.0)}},
      // The Combat School bootleg's code comes at A000h, its YM2203 at
      // 9000h (tests/drivers/konami).
      {"bootleg", "combatscb",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", konamitest::CombatProgram(0xA000, 0x9000)}},
                                          .roms = {{"code", "prog.bin"}}, .code = konamitest::kBladesToneCode};
       },
       {.hz = boardtest::OpnToneHz(3000000.0)}},
      {"bootleg", "masao",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", masaotest::MasaoProgram()}},
                                          .roms = {{"code", "prog.bin"}}, .code = masaotest::kToneCode};
       },
       {.hz = MasaoDriver::kAyClock / (16.0 * masaotest::kAyPeriod)}},
      {"bootleg", "ribl",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", ribootlegtest::JumpingProgram()}},
                                          .roms = {{"code", "prog.bin"}}, .code = ribootlegtest::kToneCode};
       },
       {.hz = capcomtest::OpnToneHz(3000000.0)}},
      {"dataeast", "karnov",
       [] {
         return boardtest::CatalogueTitle{.members = {{"sound.bin", karnovtest::KarnovProgram()}},
                                          .roms = {{"code", "sound.bin", 0}}, .code = 0x10};
       },
       {.hz = capcomtest::OpnToneHz(1500000.0)}},
      {"dataeast", "supbtime", [] { return Z80Title(decohutest::Program(3), decohutest::kToneCode); },
       {.hz = boardtest::OpmToneHz(3580000.0), .lo_hz = 100.0, .hi_hz = 2000.0}},
      // The YM2151 boards poll F800h and key the tone at F808h, at each
      // board's clock.
      // Blue Hawk's MSM6295 is at F80Ah, the last of its write window.
      {"dooyong", "bluehawk",
       [] {
         const size_t end = 0x0100 + boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xF808, 0xF809).size();
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"prog.bin",
                          chipvoice::Z80Extended(
                              dooyongtest::PollingProgram(0xF800, 0xF808, 0xF7F0, boardtest::OpmToneWrites()), end,
                              chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xF80A))}},
             .roms = {{"code", "prog.bin"}}, .code = dooyongtest::kToneCode});
       },
       {.hz = boardtest::OpmToneHz(3579545.0), .hi_hz = 800}, "", 0, {chipvoice::OkiTone(7575.0)}},
      {"dooyong", "superx",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", dooyongtest::PollingProgram(0xF800, 0xF808, 0xF7F0, boardtest::OpmToneWrites())}},
             .roms = {{"code", "prog.bin"}}, .code = dooyongtest::kToneCode};
       },
       {.hz = boardtest::OpmToneHz(4000000.0)}},
      {"dooyong", "gulfstrm",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", dooyongtest::PollingProgram(0xC800, 0xF000, 0xC7F0)}},
                                          .roms = {{"code", "prog.bin"}}, .code = dooyongtest::kToneCode};
       },
       {.hz = capcomtest::OpnToneHz(1500000.0)}},
      // Pollux: the latch at F800h, RAM below, both YM2203 (1.5 MHz) in the
      // handler window at F802h and F804h.
      {"dooyong", "pollux",
       [] {
         const std::vector<uint8_t> second = boardtest::Z80WritesStore(capcomtest::OpnToneWrites(), 0xF804, 0xF805);
         const size_t end = 0x0100 + second.size();
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", chipvoice::Z80Extended(dooyongtest::PollingProgram(0xF800, 0xF804, 0xF7F0), end,
                                                             boardtest::Z80WritesStore(capcomtest::OpnToneWrites(),
                                                                                       0xF802, 0xF803))}},
             .roms = {{"code", "prog.bin"}}, .code = dooyongtest::kToneCode};
       },
       {.hz = capcomtest::OpnToneHz(1500000.0)}},
      {"dooyong", "gundealr",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", gundealrtest::GunDealerProgram()}},
                                          .roms = {{"code", "prog.bin"}}, .code = gundealrtest::kToneCode};
       },
       {.hz = capcomtest::OpnToneHz(1500000.0)}},
      // Blaze On's NMI with the code at port 06h, with and without Wing
      // Force's MSM6295; Power Instinct polls E000h.
      {"atlus", "blazeon", &BlazeOnBoard, {.hz = boardtest::OpmToneHz(4000000.0)}},
      {"atlus", "wingforc", &WingForceBoard, {.hz = boardtest::OpmToneHz(4000000.0), .hi_hz = 800}, "", 0,
       {chipvoice::OkiTone(7575.0)}},
      // Power Instinct's second MSM6295 at port 88h (24,242 samples a
      // second); Power Instinct 2 takes the code with an NMI at port 70h,
      // its YM2203 at 40h/41h, the second MSM6295 at 08h (18,181).
      {"atlus", "pwrinst1",
       [] {
         std::vector<uint8_t> body = boardtest::Z80WritesOut(boardtest::AyToneWrites(0x40), 0x00, 0x01);
         const std::vector<uint8_t> oki = chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x88);
         body.insert(body.end(), oki.begin(), oki.end());
         return chipvoice::WithOkiRom(Z80Title(boardtest::Z80PollProgram(0x10000, 0xEFF0, {0x3A, 0x00, 0xE0}, 0x10, body)),
                                      "pcm2");
       },
       {.hz = 1500000.0 / 32 / 0x40, .hi_hz = 1500}, "", 0, {chipvoice::OkiTone(24242.0)}},
      {"atlus", "pwrinst2",
       [] {
         std::vector<uint8_t> body = boardtest::Z80WritesOut(boardtest::AyToneWrites(0x40), 0x40, 0x41);
         const std::vector<uint8_t> oki = chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x08);
         body.insert(body.end(), oki.begin(), oki.end());
         return chipvoice::WithOkiRom(Z80Title(boardtest::Z80NmiProgram(0x10000, 0xFFF0, {0xDB, 0x70}, 0x10, body)),
                                      "pcm2");
       },
       {.hz = 4000000.0 / 32 / 0x40, .lo_hz = 1700, .hi_hz = 2100}, "", 0, {chipvoice::OkiTone(18181.0)}},
      // The Hebereke board's YM3438 under both its families.
      {"atlus", "heberpop", &HeberekeBoardAndOki, {.hz = neogeotest::FmHz(), .hi_hz = 800}, "", 0,
       {chipvoice::OkiTone(8000.0)}},
      {"visco", "blocken", &HeberekeBoardAndOki, {.hz = neogeotest::FmHz(), .hi_hz = 800}, "", 0,
       {chipvoice::OkiTone(8000.0)}},
      // The code comes with an NMI and is read at port 01h; the YM3812 is at
      // ports 02h and 03h.
      {"deniam", "deniam16b",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", boardtest::Z80NmiProgram(0x1000, 0x0000, {0xDB, 0x01}, 0x10,
                                                              boardtest::Z80WritesOut(boardtest::OplToneWrites(), 2, 3))}},
             .roms = {{"code", "snd.bin"}}, .code = 0x10};
       },
       {.hz = boardtest::OplToneHz(4166666.0), .skip = 0.2}},
      // Its MSM6295 at port 05h, 7,891 samples a second.
      {"deniam", "deniam16b",
       [] {
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{
             .members = {{"snd.bin", boardtest::Z80NmiProgram(0x1000, 0x0000, {0xDB, 0x01}, 0x10,
                                                              chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x05))}},
             .roms = {{"code", "snd.bin"}}, .code = 0x10});
       },
       chipvoice::Band(chipvoice::OkiTone(7891.0), 50, 0), "oki"},
      // Hanakanzashi keys the YM2413 for the code it keeps; the FG-3's Z80
      // keys the sine wave of the YMF278B for code 23h.
      {"dynax", "hanakanz",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", dynaxtest::HanakanzProgram()}},
                                          .roms = {{"code", "prog.bin"}}, .code = dynaxtest::kToneCode};
       },
       {.hz = dynaxtest::kToneHz, .lo_hz = 100, .hi_hz = 4000}},
      {"fuuki", "fg3",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", fuukitest::Fg3MailboxProgram()}, {"wave.bin", fuukitest::SineWaveRom()}},
             .roms = {{"code", "snd.bin"}, {"pcm", "wave.bin"}}, .code = 0x23};
       },
       {.hz = fuukitest::kWaveHz}},
      // Commando's Z80 polls 6000h and keys the YM2203 at 8000h.
      {"capcom", "commando",
       [] {
         return Z80Title(boardtest::Z80PollProgram(0x8000, 0x7FF0, {0x3A, 0x00, 0x60}, 0x10,
                                                   boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0x8000, 0x8001)));
       },
       {.hz = boardtest::OpnToneHz(1500000.0)}},
      // Cross Pang's Z80 polls port 06h and keys the YM3812 at ports 0/1.
      {"f2system", "crospang",
       [] {
         std::vector<uint8_t> body = boardtest::Z80WritesOut(boardtest::OplToneWrites(), 0x00, 0x01);
         const std::vector<uint8_t> oki = chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x02);
         body.insert(body.end(), oki.begin(), oki.end());
         return chipvoice::WithOkiRom(Z80Title(boardtest::Z80PollProgram(0x8000, 0xC7F0, {0xDB, 0x06}, 0x10, body)));
       },
       {.hz = boardtest::OplToneHz(4000000.0), .hi_hz = 800}, "", 0, {chipvoice::OkiTone(8000.0)}},
      // Gigandes's NMI reads the code swapped from slot 1 (10h comes as
      // 01h) and keys the YM2610's FM tone at E000h.
      {"easttechnology", "gigandes",
       [] {
         boardtest::Image p(0x20000);
         p.emit({0xF3, 0x31, 0x00, 0xD0, 0xED, 0x56, 0x76, 0x18, 0xFD});
         p.at(0x0066).emit({0xF5, 0xC5, 0x3E, 0x02, 0x32, 0x00, 0xE2, 0x3A, 0x01, 0xE2, 0x47, 0x3A, 0x01, 0xE2, 0x07,
                            0x07, 0x07, 0x07, 0xB0, 0xFE, 0x01, 0xCC, 0x00, 0x02, 0xC1, 0xF1, 0xED, 0x45});
         p.at(0x0200).emit({0xF5}).emit(boardtest::Z80WritesStore(neogeotest::FmToneWrites(), 0xE000, 0xE001));
         p.emit({0xF1, 0xC9});
         return boardtest::CatalogueTitle{.members = {{"snd.bin", p.bytes}}, .roms = {{"code", "snd.bin", 0}},
                                          .code = 0x10};
       },
       {.hz = neogeotest::FmHz(), .skip = 0.3, .lo_hz = 300, .hi_hz = 600}},
      // Aquarium's NMI reads the latch at port 04h, keys the YM2151 at ports
      // 0/1 and starts the MSM6295 at port 02h, whose bits the board
      // reverses (81h, 01h reach it as 81h, 80h); 8,500 samples a second.
      {"excellentsystem", "aquarium",
       [] {
         return chipvoice::WithOkiRom(Z80Title(boardtest::Z80NmiProgram(
             0x40000, 0x7FF0, {0xDB, 0x04}, 0x10,
             chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpmToneWrites(), 0x00, 0x01),
                            chipvoice::Z80Out({0x81, 0x01}, 0x02)))));
       },
       {.hz = boardtest::OpmToneHz(AquariumDriver::kOpmClock), .hi_hz = 800}, "", 0, {chipvoice::OkiTone(8500.0)}},
      // Sand Scorpion's deferred start boots on the sound thread; its NMI
      // reads port 07h, keys the YM2203 at ports 02h/03h and starts the
      // MSM6295 at port 04h (15,151 samples a second).
      {"face", "sandscrp",
       [] {
         return chipvoice::WithOkiRom(
             Z80Title(boardtest::Z80NmiProgram(0x40000, 0xE000, {0xDB, 0x07}, 0x21,
                                               chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x02, 0x03),
                                                              chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x04))),
                      0x21),
             "adpcm");
       },
       {.hz = boardtest::OpnToneHz(SandScorpionDriver::kOpnClock), .hi_hz = 1400}, "", 0,
       {chipvoice::OkiTone(15151.0)}},
      // Battle Bakraid's program plays its sound 10h on the YMZ280B.
      {"eighting", "bbakraid",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"sound.bin", bbakraidtest::Program()}, {"pcm.bin", boardtest::Ymz280bSquarePcm()}},
             .roms = {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}, .code = bbakraidtest::kToneCode};
       },
       {.hz = boardtest::kYmz280bSquareHz, .lo_hz = 50, .hi_hz = 4000}},
      // The PV-2000's system program calls the song start of the cartridge
      // it knows by its CRC, which sets the SN76489's channel 0.
      {"casio", "pv2000",
       [] {
         return boardtest::CatalogueTitle{.members = {{"cart.bin", pv2000test::Cartridge(0x86692C58)}},
                                          .roms = {{"code", "cart.bin"}}, .code = 2};
       },
       {.hz = 3579545.0 / (32 * pv2000test::kTonePeriod), .skip = 0.3, .fft = 32768, .lo_hz = 100, .hi_hz = 4000}},
      {"alpha", "68k2", [] { return Z80Title(Alpha68kToneProgram()); },
       {.hz = boardtest::OpnToneHz(Alpha68kDriver::kOpnClock), .min_rms = 20.0, .fft = 32768, .lo_hz = 100,
        .hi_hz = 4000}},
      {"snk", "meijinsn", [] { return Z80Title(kyrostest::PsgPollProgram()); },
       {.hz = KyrosDriver::kChipClock / (16.0 * kyrostest::kAyPeriod), .min_rms = 20.0, .fft = 32768, .lo_hz = 100,
        .hi_hz = 4000}},
      {"alpha", "exctsccr", [] { return Z80Title(ExctSccrToneProgram()); },
       {.hz = ExctSccrDriver::kPsgClock / (16.0 * kExctSccrAyPeriod), .min_rms = 20.0, .fft = 32768, .lo_hz = 100,
        .hi_hz = 4000}},
      {"atari", "jedi",
       [] {
         return boardtest::CatalogueTitle{.members = {{"code.bin", jeditest::ToneProgram()}},
                                          .roms = {{"code", "code.bin", 0}}, .code = 0x10};
       },
       {.hz = m6502test::PokeyToneHz(JediDriver::kPokeyClock, jeditest::kDivider), .min_rms = 20.0}},
      {"atari", "system1",
       [] {
         return boardtest::CatalogueTitle{.members = {{"code.bin", Sys1ToneProgram()}},
                                          .roms = {{"code", "code.bin", 0}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      // ULTRAMAN's NMI keys the YM2151 tone (F000h/F001h) when the latch
      // (C000h) holds 10h.
      {"banpresto", "ultraman",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"ultraman.bin",
                          boardtest::Z80NmiProgram(0x8000, 0xBFF0, {0x3A, 0x00, 0xC0}, 0x10,
                                                   boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xF000,
                                                                             0xF001))}},
             .roms = {{"code", "ultraman.bin"}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(ULTRAMANDriver::kOpmClock)}},
      // Its MSM6295 at E000h, 7,939 samples a second.
      {"banpresto", "ultraman",
       [] {
         return chipvoice::WithOkiRom(Z80Title(boardtest::Z80NmiProgram(
             0x8000, 0xBFF0, {0x3A, 0x00, 0xC0}, 0x10, chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xE000))));
       },
       chipvoice::Band(chipvoice::OkiTone(7939.0), 50, 0), "oki"},
      // Dragonball Z moves the chips: the YM2151 to C000h, the MSM6295 to
      // D000h-D001h (the phrase started at the window's last address), the
      // code to E000h.
      {"banpresto", "dbz",
       [] {
         return chipvoice::WithOkiRom(Z80Title(boardtest::Z80NmiProgram(
             0x8000, 0xBFF0, {0x3A, 0x00, 0xE0}, 0x10,
             chipvoice::Cat(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xC000, 0xC001),
                            chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xD001)))));
       },
       {.hz = boardtest::OpmToneHz(ULTRAMANDriver::kOpmClock), .hi_hz = 800}, "", 0, {chipvoice::OkiTone(7939.0)}},
      {"capcom", "cps1",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"sound.bin", cps1test::SoundProgram()}, {"phrases.bin", cps1test::PhraseRom()}},
             .roms = {{"code", "sound.bin"}, {"pcm", "phrases.bin"}}, .code = 0x10};
       },
       {.hz = cps1test::kToneHz}},
      // Code 11h starts phrase 1 on the MSM6295 (F002h; 7,575 samples a
      // second, a triangle of 16).
      {"capcom", "cps1",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"sound.bin", cps1test::SoundProgram()}, {"phrases.bin", cps1test::PhraseRom()}},
             .roms = {{"code", "sound.bin"}, {"pcm", "phrases.bin"}}, .code = 0x11};
       },
       chipvoice::OkiTone(7575.0, 16), "oki"},
      // The QSound boards' program polls the shared RAM and loops the sine of
      // the sample ROM (a CPS-2 ROM holds its words the other way round);
      // the DSP program comes in an archive of its own.
      {"capcom", "cps1qs",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", qsboard::PollingProgram()}, {"pcm.bin", qsboard::SineRom()}},
             .extra_archives = {{"qsound", {qsoundtest::DspMember()}}},
             .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, .code = qsboard::kToneCode};
       },
       {.hz = qsboard::kToneHz}},
      {"capcom", "cps2",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", qsboard::PollingProgram()}, {"pcm.bin", qsboard::Swapped(qsboard::SineRom())}},
             .extra_archives = {{"qsound", {qsoundtest::DspMember()}}},
             .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, .code = qsboard::kToneCode};
       },
       {.hz = qsboard::kToneHz}},
      {"dataeast", "btime",
       [] {
         return boardtest::CatalogueTitle{.members = {{"sound.bin", btimetest::ToneRom()}},
                                          .roms = {{"code", "sound.bin", 0xF000}}, .code = 0x10};
       },
       {.hz = BurgerTimeDriver::kPsgClock / (16.0 * btimetest::kAyPeriod), .min_rms = 20.0, .fft = 32768, .lo_hz = 100,
        .hi_hz = 4000}},
      // Mad Gear's NMI calls the routine that keys YM2203 #1; the whole
      // board's keys both YM2203 and starts the MSM6295 (F004h, 7,518
      // samples a second, a triangle of 16).
      {"capcom", "madgear", [] { return Z80Title(madgeartest::MadGearProgram()); },
       {.hz = capcomtest::OpnToneHz(3579545.0)}},
      {"capcom", "madgear",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"sound.bin", madgeartest::AllChipsProgram()}, {"pcm.bin", madgeartest::PhraseRom()}},
             .roms = {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}, .code = madgeartest::kAllChipsCode};
       },
       {.hz = capcomtest::OpnToneHz(3579545.0), .lo_hz = 600}, "all", 0, {chipvoice::OkiTone(7518.0, 16)}},
      // Last Duel and Rush & Crash move the chips and the latch: both
      // YM2203 keyed, #2 at the top of the chip window.
      {"capcom", "lastduel", [] { return Z80Title(MadGearBoth(0xF800, 0xE800, 0xF000, 0xE7F0)); },
       {.hz = capcomtest::OpnToneHz(3579545.0)}},
      {"capcom", "rushcrsh", [] { return Z80Title(MadGearBoth(0xE000, 0x8000, 0xA000, 0xFFF0)); },
       {.hz = capcomtest::OpnToneHz(4000000.0)}},
      // The JSA board's tone program on the JSA-II and Bad Lands.
      {"atari", "jsa2",
       [] {
         return boardtest::CatalogueTitle{.members = {{"code.bin", jsatest::ToneProgram()}},
                                          .roms = {{"code", "code.bin", 0}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"atari", "badlands",
       [] {
         return boardtest::CatalogueTitle{.members = {{"code.bin", jsatest::ToneProgram()}},
                                          .roms = {{"code", "code.bin", 0}}, .code = 0x10};
       },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"dataeast", "thndzone", [] { return Z80Title(decohutest::Program(3), decohutest::kToneCode); },
       {.hz = boardtest::OpmToneHz(3580000.0), .lo_hz = 100.0, .hi_hz = 2000.0}},
      // 1942's program polls the latch as the board's own does and keys AY 1
      // for code 12h.
      {"capcom", "1942", [] { return Z80Title(capcom1942test::Program(), 0x12); },
       {.hz = 1500000.0 / (16 * capcom1942test::kTonePeriod)}},
  };
}

}  // namespace tonetable
