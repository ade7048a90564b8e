// Tone rows of the boards in drivers/hotb to drivers/msx (but Konami).
#include "drivers/hotb/sshanghai_driver.h"
#include "drivers/irem/irem_m63_driver.h"
#include "drivers/jaleco/jaleco_sound_bus.h"
#include "drivers/kaneko/airbuster_driver.h"
#include "drivers/kaneko/galpani3_driver.h"
#include "drivers/kaneko/kaneko16_driver.h"
#include "drivers/midway/mcr_driver.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/chip_voices.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/drivers/hotb/sshanghai_fixture.h"
#include "tests/drivers/human/blazing_tornado_fixture.h"
#include "tests/drivers/irem/irem_m62_m63_fixture.h"
#include "tests/drivers/irem/irem_m72_fixture.h"
#include "tests/drivers/jaleco/jaleco_fixture.h"
#include "tests/drivers/jaleco/jaleco_psg_fixture.h"
#include "tests/drivers/jaleco/jaleco_ym2203_fixture.h"
#include "tests/drivers/jaleco/tetrisp2_fixture.h"
#include "tests/drivers/kaneko/airbuster_fixture.h"
#include "tests/drivers/kaneko/galpani3_fixture.h"
#include "tests/drivers/kaneko/kaneko16_fixture.h"
#include "tests/drivers/kiwako/mrjong_fixture.h"
#include "tests/drivers/kyugo/kyugo_fixture.h"
#include "tests/drivers/metro/metro7810_fixture.h"
#include "tests/drivers/metro/metro_m68k_fixture.h"
#include "tests/drivers/midway/mcr_fixture.h"
#include "tests/drivers/mitchell/dblwings_fixture.h"
#include "tests/drivers/mitchell/mitchell_2413_fixture.h"
#include "tests/drivers/msx/kss_fixture.h"
#include "tests/drivers/msx/msx_fixture.h"
#include "tests/drivers/msx/scc_fixture.h"
#include "tests/drivers/snk/neogeo_fixture.h"

namespace tonetable {

namespace {

// A 68000 program laid out in the even and odd byte files the boards read.
boardtest::CatalogueTitle M68kLanes(const std::vector<uint8_t>& game, std::vector<boardtest::Member> more,
                                    std::vector<boardtest::Rom> more_roms, int code) {
  std::vector<boardtest::Member> members = {{"even.bin", kanekotest::Lane(game, true)},
                                            {"odd.bin", kanekotest::Lane(game, false)}};
  members.insert(members.end(), more.begin(), more.end());
  std::vector<boardtest::Rom> roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}};
  roms.insert(roms.end(), more_roms.begin(), more_roms.end());
  return {.members = members, .roms = roms, .code = code};
}

// The Jaleco 68000 boards' game polls `latch` and keys the YM2151 with its
// OKI phrase for code 10h; the sample banks hold silence past their tables.
boardtest::CatalogueTitle JalecoGame(uint32_t latch, size_t half) {
  std::vector<mirl_test::Member> members = jalecotest::Members(jalecotest::Program(latch), half);
  for (mirl_test::Member& m : members)
    if (m.name == "pcm1.bin" || m.name == "pcm2.bin") std::fill(m.data.begin() + 0x400, m.data.begin() + 0x4000, 0x80);
  return {.members = members, .roms = jalecotest::Items(half), .code = 0x10};
}

// A Kyugo board's program: IM 1; the interrupt reads the request byte at
// `request` and, for 10h, sets a tone on the AY at `ay` (data at the next
// port).
std::vector<uint8_t> KyugoProgram(uint16_t stack, uint16_t request, uint8_t ay) {
  boardtest::Image p(0x8000);
  p.emit({0xF3, 0x31, uint8_t(stack), uint8_t(stack >> 8), 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0xF5, 0x3A, uint8_t(request), uint8_t(request >> 8)});
  p.emit(boardtest::Z80IfA(0x10, boardtest::Z80WritesOut(boardtest::AyToneWrites(kyugotest::kTonePeriod), ay,
                                                         uint8_t(ay + 1))));
  p.emit({0xF1, 0xFB, 0xED, 0x4D});
  return p.bytes;
}

}  // namespace

std::vector<Row> RowsGToM() {
  return {
      {"hotb", "sshangha",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", sshtest::Program()}, {"pcm.bin", boardtest::Pattern(0x100, 2)}},
             .roms = {{"code", "snd.bin", 0x4000}, {"pcm", "pcm.bin", 0x10}}, .code = 0x110};
       },
       {.hz = boardtest::OpnToneHz(SshanghaiDriver::kOpnClock), .skip = 0.2}},
      // Its tone routine (0100h, 16 writes of 10 bytes) also starts the
      // MSM6295 at C201h, the top of its window (7,757 samples a second),
      // heard in a band narrow enough to leave out the louder YM2203 tone.
      {"hotb", "sshangha",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", chipvoice::Z80Extended(sshtest::Program(), 0x0100 + 16 * 10,
                                                            chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xC201))},
                         {"pcm.bin", chipvoice::OkiPhraseRom()}},
             .roms = {{"code", "snd.bin", 0x4000}, {"pcm", "pcm.bin"}}, .code = 0x110};
       },
       chipvoice::Band(chipvoice::OkiTone(SshanghaiDriver::kOkiRate), 950, 990), "oki"},
      {"human", "blzntrnd",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"snd.bin", bttest::Program()}, {"a.bin", boardtest::Pattern(0x1000, 4)}},
             .roms = {{"code", "snd.bin", 0x300}, {"adpcma", "a.bin", 0x20}, {"adpcmb", "a.bin"}}, .code = 0x121};
       },
       {.hz = neogeotest::FmHz(), .skip = 0.2}},
      // The code handler of the R-Type program keys the YM2151 at A4.
      {"irem", "rtype",
       [] { return Z80Title(iremm72test::ToneProgram()); }, {.hz = 440.0}},
      // The M62's 6803 and the M63's 8039 take the code in their interrupt
      // and key the first AY-3-8910; the M63 has its sample user area.
      {"irem", "m62",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", iremm6xtest::M62Program()}},
                                          .roms = {{"code", "prog.bin", 0}}, .code = 0x10};
       },
       {.hz = 894886.0 / (16.0 * iremm6xtest::kM62TonePeriod), .lo_hz = 100}},
      {"irem", "m63",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", iremm6xtest::M63Program()}, {"user.bin", std::vector<uint8_t>(IremM63Driver::kUserSize, 0)}},
             .roms = {{"code", "prog.bin", 0}, {"user", "user.bin", 0}}, .options = {{"psg1_mix", 256}}, .code = 0x10};
       },
       {.hz = 1500000.0 / (16.0 * iremm6xtest::kM63TonePeriod), .lo_hz = 100}},
      {"jaleco", "megasys1", [] { return JalecoGame(0x40000, 0x10000); },
       {.hz = boardtest::OpmToneHz(jaleco::kOpmClock), .fft = 32768, .hi_hz = 2000}},
      // Cisco Heat polls its latch at 60004h.
      {"jaleco", "cischeat", [] { return JalecoGame(0x60004, 0x20000); },
       {.hz = boardtest::OpmToneHz(jaleco::kOpmClock), .fft = 32768, .hi_hz = 2000}},
      {"jaleco", "butasan",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", jaleco2203test::PollingProgram(0xE000)}},
                                          .roms = {{"code", "prog.bin"}}, .code = 0x10};
       },
       {.hz = boardtest::OpnToneHz(1500000.0)}},
      // Argus and Valtric: the code at C000h, RAM at 8000h, the chips at
      // 1,475,000 Hz on ports 0/1 and (Valtric's second) 80h/81h.
      {"jaleco", "argus",
       [] {
         return Z80Title(jaleco2203test::PollThen(0x8000, 0x8700, jaleco2203test::LoadA(0xC000),
                                                  boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01)));
       },
       {.hz = boardtest::OpnToneHz(1475000.0)}},
      {"jaleco", "valtric",
       [] {
         return Z80Title(jaleco2203test::PollThen(
             0x8000, 0x8700, jaleco2203test::LoadA(0xC000),
             chipvoice::Cat(boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x00, 0x01),
                            boardtest::Z80WritesOut(boardtest::OpnToneWrites(), 0x80, 0x81))));
       },
       {.hz = boardtest::OpnToneHz(1475000.0)}},
      {"jaleco", "exerizer", [] { return Z80Title(jaleco2203test::ExerizerProgram()); },
       {.hz = boardtest::OpnToneHz(1789772.0)}},
      {"jaleco", "lomakai", [] { return Z80Title(jaleco2203test::MakaiDensetsuProgram()); },
       {.hz = boardtest::OpnToneHz(1500000.0)}},
      {"jaleco", "momoko", [] { return Z80Title(jaleco2203test::MomokoProgram()); },
       {.hz = boardtest::OpnToneHz(1250000.0)}},
      // The PSG boards: Blue Print takes the code through PSG 1's port B
      // and keys PSG 2, Field Combat polls 6000h and keys its second
      // YM2149, City Connection's 6809 reads both SSG ports, Ginga
      // Ninkyoden's NMI keys the AY-3-8910.
      {"jaleco", "blueprnt", [] { return Z80Title(jalecopsgtest::BluePrintProgram(), 0x110); },
       {.hz = 1250000.0 / (16.0 * jalecopsgtest::kTonePeriod)}},
      {"jaleco", "fcombat", [] { return Z80Title(jalecopsgtest::FieldCombatProgram()); },
       {.hz = 1664000.0 / (16.0 * jalecopsgtest::kTonePeriod)}},
      {"jaleco", "citycon",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", jalecopsgtest::CityConnectionProgram()}},
                                          .roms = {{"code", "prog.bin", 0x8000}}, .code = 0x0210};
       },
       {.hz = 1250000.0 / (16.0 * jalecopsgtest::kTonePeriod)}},
      // ... and with the YM2203's FM tone at 6000h beside it.
      {"jaleco", "citycon",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", jalecopsgtest::CityConnectionProgram(true)}},
                                          .roms = {{"code", "prog.bin", 0x8000}}, .code = 0x0210};
       },
       {.hz = 1250000.0 / (16.0 * jalecopsgtest::kTonePeriod), .lo_hz = 290, .hi_hz = 330}, "chips", 0,
       {{.hz = boardtest::OpnToneHz(1250000.0), .lo_hz = 250, .hi_hz = 288}}},
      {"jaleco", "ginganin", [] { return Z80Title(jalecopsgtest::GinganinProgram()); },
       {.hz = 1789772.0 / (16.0 * jalecopsgtest::kTonePeriod)}},
      {"jaleco", "tetrisp2",
       [] {
         std::vector<mirl_test::Member> members = tetrisp2test::Lanes(tetrisp2test::Game());
         members.push_back({"pcm.bin", boardtest::Ymz280bSquarePcm()});
         return boardtest::CatalogueTitle{
             .members = members, .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "pcm.bin"}},
             .code = tetrisp2test::kToneCode};
       },
       {.hz = boardtest::kYmz280bSquareHz}},
      // The Z80 boards take the code with an NMI, from port 06h on Air
      // Buster and 04h on the others.
      // Air Buster's tone routine (0100h, 16 writes of 8 bytes) also starts
      // its MSM6295 at port 04h (18,000 samples a second).
      {"kaneko", "airbuster",
       [] {
         return chipvoice::WithOkiRom(
             Z80Title(chipvoice::Z80Extended(airbustertest::NmiToneProgram(6), airbustertest::kToneRoutine + 16 * 8,
                                             chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x04)),
                      airbustertest::kToneCode));
       },
       {.hz = boardtest::OpnToneHz(AirbusterDriver::kOpnClock), .hi_hz = 1500}, "", 0, {chipvoice::OkiTone(18000.0)}},
      {"kaneko", "djboy",
       [] { return Z80Title(airbustertest::NmiToneProgram(4), airbustertest::kToneCode); },
       {.hz = boardtest::OpnToneHz(AirbusterDriver::kOpnClock)}},
      {"kaneko", "hvyunit",
       [] { return Z80Title(airbustertest::NmiToneProgram(4), airbustertest::kToneCode); },
       {.hz = boardtest::OpnToneHz(AirbusterDriver::kOpnClock)}},
      // Blood Warrior's game starts its phrase on the OKI for the code.
      {"kaneko", "bloodwar",
       [] {
         return M68kLanes(kaneko16test::Game(), {{"pcm1.bin", nmktest::PhraseBlock()}}, {{"pcm1", "pcm1.bin", 0}},
                          kaneko16test::kToneCode);
       },
       {.hz = Kaneko16Driver::kOkiRate / 16.0}},
      {"kaneko", "galpani3",
       [] {
         return M68kLanes(galpani3test::Game(), {{"pcm.bin", boardtest::Ymz280bSquarePcm()}}, {{"pcm", "pcm.bin", 0}},
                          galpani3test::kToneCode);
       },
       {.hz = boardtest::kYmz280bSquareHz * GalsPanic3Driver::kChipClock / 16934400.0}},
      // The request routine the board calls sets the tone on SN76489 #1.
      {"kiwako", "mrjong",
       [] {
         return boardtest::CatalogueTitle{.members = {{"game.bin", mrjongtest::GameProgram()}},
                                          .roms = {{"code", "game.bin"}}, .code = 0x21};
       },
       {.hz = mrjongtest::kToneHz}},
      {"metro", "dokyusei",
       [] {
         const std::vector<uint8_t> program = metrom68ktest::DokyuseiProgram();
         return boardtest::CatalogueTitle{
             .members = {{"even.bin", metrom68ktest::Half(program, 0)}, {"odd.bin", metrom68ktest::Half(program, 1)}},
             .roms = {{"code", "even.bin", 0}, {"code", "odd.bin", 1}}, .code = 0x21};
       },
       {.hz = 440.0}},
      {"metro", "daitorid",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", metro7810test::ProgramFor("daitorid")}},
                                          .roms = {{"code", "prog.bin", 0}}, .code = metro7810test::kToneCode};
       },
       {.hz = 440.0}},
      {"metro", "dharma",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", metro7810test::ProgramFor("dharma")}},
                                          .roms = {{"code", "prog.bin", 0}}, .code = metro7810test::kToneCode};
       },
       {.hz = 440.0}},
      // Double Wings' interrupt keys the YM2151 (A000h) and starts the
      // MSM6295 (B000h, 7,575 samples a second).
      {"mitchell", "dblewing",
       [] {
         boardtest::Image p(0x8000);
         p.emit({0xF3, 0x31, 0xF0, 0x87, 0xED, 0x56, 0xFB, 0x18, 0xFE});
         p.at(0x38).emit({0xF5, 0x3A, 0x00, 0xC0});
         p.emit(boardtest::Z80IfA(dblwingstest::kToneCode,
                                  chipvoice::Cat(boardtest::Z80WritesStore(boardtest::OpmToneWrites(), 0xA000, 0xA001),
                                                 chipvoice::Z80Store(chipvoice::OkiStartBytes(), 0xB000))));
         p.emit({0xF1, 0xFB, 0xED, 0x4D});
         return chipvoice::WithOkiRom(Z80Title(p.bytes, dblwingstest::kToneCode));
       },
       {.hz = boardtest::OpmToneHz(3580000.0), .hi_hz = 800}, "", 0, {chipvoice::OkiTone(7575.0)}},
      // Pang's YM2413 runs at 4 MHz; its tone routine (7820h: 10 bytes, 11
      // writes of 8) also starts the MSM6295 at port 05h (8,000 samples a
      // second), heard between the YM2413 tone's second and third
      // harmonics.
      {"mitchell", "pang",
       [] {
         const std::vector<uint8_t> code = chipvoice::Z80Extended(
             pangtest::PangProgram(), 0x7820 + 10 + 11 * 8, chipvoice::Z80Out(chipvoice::OkiStartBytes(), 0x05));
         return chipvoice::WithOkiRom(boardtest::CatalogueTitle{.members = {{"code.bin", code}},
                                                                .roms = {{"code", "code.bin"}},
                                                                .options = {{"subtype", 1}},
                                                                .code = pangtest::kToneCode});
       },
       {.hz = 440.0 * 4000000.0 / 3579545.0, .hi_hz = 800}, "", 0,
       {chipvoice::Band(chipvoice::OkiTone(8000.0), 988, 1012)}},
      // Flash Gal and Legend move the RAM window, the request and the AYs;
      // their 240 Hz interrupt keys AY #2.
      {"kyugo", "flashgala", [] { return Z80Title(KyugoProgram(0xE800, 0xE023, 0x80)); },
       {.hz = 1536000.0 / (16 * kyugotest::kTonePeriod), .skip = 0.2}},
      {"kyugo", "legend", [] { return Z80Title(KyugoProgram(0xC800, 0xC023, 0x84)); },
       {.hz = 1536000.0 / (16 * kyugotest::kTonePeriod), .skip = 0.2}},
      {"kyugo", "repulse",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", kyugotest::RepulseProgram()}},
                                          .roms = {{"code", "prog.bin", 0}}, .code = 0x10};
       },
       {.hz = 1536000.0 / (16 * kyugotest::kTonePeriod), .skip = 0.2}},
      {"midway", "mcr",
       [] {
         return boardtest::CatalogueTitle{
             .members = {{"prog.bin", mcrtest::McrProgram()},
                         {"prom.bin", std::vector<uint8_t>(McrDriver::kPromSize, 0)}},
             .roms = {{"code", "prog.bin", 0}, {"prom", "prom.bin", 0}}, .code = 0x10};
       },
       {.hz = 2000000.0 / (16 * mcrtest::kTonePeriod), .skip = 0.2}},
      // A KSS song keys the SCC.
      {"msx", "kss",
       [] {
         return boardtest::CatalogueTitle{.members = {{"song.kss", ksstest::ToneFile()}},
                                          .roms = {{"code", "song.kss", 0}}, .code = 1};
       },
       {.hz = ksstest::kSccHz}},
      // A Konami game ROM with the SCC: its program keys a wave channel.
      {"msx", "scc",
       [] {
         return boardtest::CatalogueTitle{.members = {{"game.rom", scctest::GameRom()}},
                                          .roms = {{"code", "game.rom", 0}}, .code = 0x10};
       },
       {.hz = scctest::kSccHz}},
      // The generic MSX player runs the program from its start address;
      // command FEh keys the PSG tone.
      {"msx", "generic",
       [] {
         return boardtest::CatalogueTitle{.members = {{"prog.bin", msxtest::ToneProgram()}},
                                          .roms = {{"code", "prog.bin", msxtest::kInitPc}},
                                          .options = {{"use_opll", 1}}, .code = 0xFE};
       },
       {.hz = msxtest::kPsgHz, .lo_hz = 100, .hi_hz = 4000}},
  };
}

}  // namespace tonetable
