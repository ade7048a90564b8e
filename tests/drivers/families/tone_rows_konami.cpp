// Tone rows of the boards in drivers/konami.
#include "drivers/konami/gberet_driver.h"
#include "drivers/konami/pingpong_driver.h"
#include "drivers/konami/shaolins_driver.h"
#include "drivers/konami/yiear_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/konami/k054539_fixture.h"
#include "tests/drivers/konami/konami_fixture.h"
#include "tests/drivers/konami/main_program_fixture.h"
#include "tests/drivers/konami/twin16_fixture.h"

namespace tonetable {

namespace {

boardtest::CatalogueTitle Prog(const std::vector<uint8_t>& program, int code) {
  return {.members = {{"prog.bin", program}}, .roms = {{"code", "prog.bin"}}, .code = code};
}

// The 054539 boards' Z80 program (the chip at E000h, the code at F002h)
// keys the square wave for code 1.
boardtest::CatalogueTitle PolycommTitle() {
  return {.members = {{"prog.bin", k054539test::Program(0xE000, 0xF002)}, {"pcm.bin", k054539test::SquarePcm()}},
          .roms = {{"code", "prog.bin"}, {"pcm", "pcm.bin"}}, .code = 1};
}

// The GX mother board's 68000 program keys 054539 #1's square for code 1.
boardtest::CatalogueTitle GxTitle(const std::string& type) {
  std::vector<boardtest::Member> files = konamitest::ProgramFiles(type);
  files.push_back({"pcm.bin", k054539test::SquarePcm()});
  return {.members = files, .roms = konamitest::ProgramRoms(type), .code = 1};
}

// The 007232 boards with a YM2151: the program polls the latch, which gives
// the code once and FFh after, and keys the tone at the board's YM2151.
boardtest::CatalogueTitle OpmLatchBoard(uint16_t latch, uint16_t opm, uint16_t stack = 0x8FF0) {
  return Prog(boardtest::Z80PollProgram(0x8000, stack, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10,
                                        boardtest::Z80WritesStore(boardtest::OpmToneWrites(), opm, uint16_t(opm + 1))),
              0x10);
}

// A YM3812 board whose program polls `latch` for the code and keys the
// tone at `chip` (its data port one above).
boardtest::CatalogueTitle OplLatchBoard(uint16_t latch, uint16_t chip, uint16_t stack) {
  return Prog(boardtest::Z80PollProgram(0x8000, stack, {0x3A, uint8_t(latch), uint8_t(latch >> 8)}, 0x10,
                                        boardtest::Z80WritesStore(boardtest::OplToneWrites(), chip, uint16_t(chip + 1))),
              0x10);
}

}  // namespace

std::vector<Row> RowsKonami() {
  using namespace konamitest;
  return {
      {"konami", "054539", [] { return PolycommTitle(); }, {.hz = k054539test::kToneHz}},
      {"konami", "054539x2", [] { return PolycommTitle(); }, {.hz = k054539test::kToneHz}},
      // The program keys the second YM3812's tone as it starts.
      {"konami", "battlantis", [] { return Prog(OplToneProgram(0xC000), 1); }, {.hz = boardtest::OplToneHz(3000000.0)}},
      // A-JAX's latch is at E000h and its YM2151 at C000h; Gradius III has
      // them at F010h and F030h.
      {"konami", "ajax", [] { return OpmLatchBoard(0xE000, 0xC000); }, {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "gradius3", [] { return OpmLatchBoard(0xF010, 0xF030); }, {.hz = boardtest::OpmToneHz(3579545.0)}},
      // WEC Le Mans has 1 KB of RAM at 8000h.
      {"konami", "weclemans", [] { return OpmLatchBoard(0xA000, 0xC000, 0x83F0); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      // Haunted Castle's latch is at D000h and its YM3812 at A000h;
      // Rollergames reads the code from the 053260 at A000h, its YM3812 at
      // C000h.
      {"konami", "hcastle", [] { return OplLatchBoard(0xD000, 0xA000, 0x8FF0); },
       {.hz = boardtest::OplToneHz(3579545.0)}},
      {"konami", "rollerg", [] { return OplLatchBoard(0xA000, 0xC000, 0x87F0); },
       {.hz = boardtest::OplToneHz(3579545.0)}},
      {"konami", "bladestl", [] { return Prog(BladesProgram(), kBladesToneCode); },
       {.hz = boardtest::OpnToneHz(3579545.0)}},
      {"konami", "combatsc", [] { return Prog(CombatProgram(0xD000, 0xE000), kBladesToneCode); },
       {.hz = boardtest::OpnToneHz(3000000.0)}},
      {"konami", "contra", [] { return Prog(Opm6809Program(kContraLayout), kOpm6809ToneCode); },
       {.hz = boardtest::OpmToneHz(3582071.0)}},
      {"konami", "ddribble", [] { return Prog(DoubleDribbleProgram(), kDdribbleToneCode); },
       {.hz = boardtest::OpnToneHz(3580000.0)}},
      // The start routine calls the sound entry, which loops a square on
      // 007232 #1.
      {"konami", "fastlane",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", FastLaneProgram()}, {"pcm1.bin", FastLaneSquareSample()}},
             .roms = {{"code", "prog.bin"}, {"pcm1", "pcm1.bin"}}, .code = kFastLaneTone};
       },
       {.hz = kFastLaneHz}},
      {"konami", "gberet", [] { return Prog(GreenBeretToneProgram(), kGreenBeretToneCode); },
       {.hz = GreenBeretDriver::kGamePsgClock / (32.0 * kGreenBeretTonePeriod)}},
      {"konami", "ironhors", [] { return Prog(IronHorseProgram(), kIronHorseFmCode); },
       {.hz = boardtest::OpnToneHz(3072000.0)}},
      {"konami", "jailbrek", [] { return Prog(JailBreakProgram(false), kJailBreakToneCode); },
       {.hz = 1536000.0 / (32.0 * kJailBreakTonePeriod)}},
      // Every play restarts the program, whose NMI keys a tone on each
      // chip; the left side has the second chip's, period 80h.
      {"konami", "kontest", [] { return Prog(KonamiTestBoardProgram(), 1); }, {.hz = 1500000.0 / (32.0 * 0x80)}},
      {"konami", "labyrunr", [] { return Prog(LabyrinthProgram(), kLabyrinthTone); },
       {.hz = boardtest::OpnToneHz(kLabyrinthOpnClock)}},
      // The sound task's timers give the interrupts that take the request.
      {"konami", "pingpong", [] { return Prog(mainprogramtest::PingPongProgram(), 0x80 | mainprogramtest::kPingPongTone); },
       {.hz = PingPongDriver::kPsgClock / (32.0 * mainprogramtest::kTonePeriod)}},
      {"konami", "polycomm", [] { return PolycommTitle(); }, {.hz = k054539test::kToneHz}},
      {"konami", "rocknrage", [] { return Prog(Opm6809Program(kRocknRageLayout), kOpm6809ToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      // Shao-lin's Road's tone is on its second SN76489A.
      {"konami", "shaolins", [] { return Prog(mainprogramtest::ShaolinsProgram(), mainprogramtest::kShaolinsTone); },
       {.hz = ShaolinsDriver::kPsg2Clock / (32.0 * mainprogramtest::kShaolinsTonePeriod)}},
      {"konami", "surpatk", [] { return Prog(SurpriseAttackProgram(), kSurpriseAttackToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "systemgx", [] { return GxTitle("systemgx"); }, {.hz = k054539test::kToneHz}},
      {"konami", "timeplt", [] { return Prog(TimePilotProgram(), kTimePilotToneCode); },
       {.hz = 1789772.0 / (16.0 * kTimePilotTonePeriod)}},
      // The Twin16 boards' latch (A000h) and YM2151 (C000h) are where
      // every one of them has them.
      {"konami", "twin16", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "88games", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "blkpanther", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "hcrash", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "salamander", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "thundercross", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      {"konami", "tmnt", [] { return Prog(twin16test::Program(), twin16test::kToneCode); },
       {.hz = boardtest::OpmToneHz(3579545.0)}},
      // The ZR107 board's program is byte-swapped in one file.
      {"konami", "zr107", [] { return GxTitle("zr107"); }, {.hz = k054539test::kToneHz}},
      {"konami", "yiear", [] { return Prog(mainprogramtest::YieArProgram(0x06), mainprogramtest::kYieArTone); },
       {.hz = YieArDriver::kPsgClock / (32.0 * mainprogramtest::kTonePeriod)}},
  };
}

}  // namespace tonetable
