// The X1 player on hand-assembled Z80 programs, zipped into a user's ROM
// folder and chosen through the registry as the player chooses a title: an
// FM program that runs in interrupt mode 2 on CTC channel 0, polls the
// command port and asks for its song through port 0x0001, and a PSG program
// that plays a square through a volume register at every CTC interrupt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/families/driver_families.h"
#include "drivers/sharp/sharp_family.h"
#include "drivers/sharp/x1_driver.h"
#include "sound/chips/memory_dump.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sharp/x1_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/audio_capture.h"
#include "tests/support/player_process.h"

namespace {

using boardtest::Image;
using boardtest::Rom;
using namespace x1test;

struct X1Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_sharp); }
  X1Driver* x1() { return driver<X1Driver>(); }
  uint16_t Word(uint16_t at) { return uint16_t(x1()->GetMemory()[at] | x1()->GetMemory()[at + 1] << 8); }
  // An idle program with the given items and options.
  void StartIdle(const std::string& subtype, const std::vector<boardtest::Member>& extra,
                 const std::vector<Rom>& roms, const std::vector<std::pair<std::string, int>>& options = {}) {
    std::vector<boardtest::Member> members = {{"idle.bin", IdleProgram()}};
    members.insert(members.end(), extra.begin(), extra.end());
    MakeArchive("x1idle", members);
    std::vector<Rom> all = {{"code", "idle.bin", 0}};
    all.insert(all.end(), roms.begin(), roms.end());
    Entry("x1", subtype, "x1idle", all, options);
    ASSERT_TRUE(Start()) << task().GetDriverErrorText();
    ASSERT_NE(x1(), nullptr);
  }
};

TEST_F(X1Test, OpmProgramRequestsItsSongKeysTheToneAndStops) {
  MakeArchive("x1opm", {{"prog.bin", OpmProgram()}, {"song5.bin", ToneSong()}});
  Entry("x1", "opm", "x1opm", {{"code", "prog.bin", 0}, {"bgm", "song5.bin", 5}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  X1Driver* d = x1();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(InMixer(d->GetPsg()));
  EXPECT_TRUE(InMixer(d->GetOpm(0)));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "X1turboZ");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "YM2149, YM2151");

  ASSERT_TRUE(d->Play(5));
  Render(0.25);
  EXPECT_EQ(d->GetIo()[0x0000], 0);  // the request cleared the play command
  EXPECT_EQ(d->GetMemory()[0x4000], ToneSong()[0]);
  // Channel 0 interrupts every 16 x 256 cycles: about 244 times in 0.25 s.
  EXPECT_NEAR(Word(kIsrCount), 244, 4);

  // The tone itself is the family tone table's x1_opm row.
  const uint16_t count = Word(kIsrCount);

  ASSERT_TRUE(d->Stop());
  const std::vector<double> after = Render(0.4);
  EXPECT_EQ(d->GetIo()[0x0000], 0);  // the program cleared the stop command
  EXPECT_LT(boardtest::TailPeak(after), 2.0);
  EXPECT_GT(Word(kIsrCount), count);  // still interrupting after the stop
}

TEST_F(X1Test, PsgProgramPlaysTheCtcRateSquareStepByStep) {
  MakeArchive("x1psg", {{"prog.bin", PsgProgram()}});
  Entry("x1", "psg", "x1psg", {{"code", "prog.bin", 0}}, {{"use_psgpcm", 1}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  X1Driver* d = x1();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "X1turbo");
  EXPECT_EQ(d->GetOpm(0), nullptr);
  // One output sample a timer period.
  EXPECT_DOUBLE_EQ(d->GetTimer()->period, 1.0 / Rate());
  // The interrupt flips channel A's level every 500 cycles: the 4 kHz square
  // is the family tone table's x1_psg row; here the level steps.
  ASSERT_TRUE(d->Play(1));
  Render(0.1);
  const std::vector<double> out = Render(0.05);
  EXPECT_GT(sigtest::AcRms(out), 100.0);
}

// The Z80's daisy chain: mode-2 vectors from the CTC, and RETI making it
// request again while a channel is still pending.
TEST_F(X1Test, RetiServesTheChannelStillPending) {
  MakeArchive("x1two", {{"prog.bin", TwoChannelProgram()}});
  Entry("x1", "psg", "x1two", {{"code", "prog.bin", 0}});
  ASSERT_TRUE(Start()) << task().GetDriverErrorText();
  Render(0.25);
  // 1,000,000 cycles at one interrupt of each channel every 1024.
  EXPECT_NEAR(Word(kIsrCount), 977, 4);
  EXPECT_NEAR(Word(kSecondIsrCount), Word(kIsrCount), 1);
}

TEST_F(X1Test, StepVariableEndsAfterTheInterruptCycleAndCarriesPartCycles) {
  StartIdle("psg", {}, {});
  X1Driver* d = x1();
  double used[4] = {};
  // No channel interrupts: the whole request runs.
  EXPECT_TRUE(d->StepVariable(0.001, used));
  EXPECT_DOUBLE_EQ(used[0], 0.001);

  // Channel 2: prescaler 16, constant 3: an interrupt 48 cycles on.
  d->GetCtc().Write(2, 0x85);
  d->GetCtc().Write(2, 3);
  EXPECT_FALSE(d->StepVariable(0.001, used));
  EXPECT_DOUBLE_EQ(used[0], 48 / 4000000.0);
  EXPECT_EQ(d->GetCtc().GetPending(), 0x4u);
  EXPECT_FALSE(d->StepVariable(0.001, used));
  EXPECT_DOUBLE_EQ(used[0], 48 / 4000000.0);
  // A request that ends before the interrupt runs whole.
  EXPECT_TRUE(d->StepVariable(40 / 4000000.0, used));
  EXPECT_DOUBLE_EQ(used[0], 40 / 4000000.0);
  EXPECT_EQ(d->GetCtc().CyclesToNextInterrupt(), 8u);

  // Less than a cycle is reported as used and carried: three requests of
  // 0.4 cycles make one cycle on the third.
  const double part = 0.4 / 4000000.0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(d->StepVariable(part, used));
    EXPECT_DOUBLE_EQ(used[0], part);
  }
  EXPECT_EQ(d->GetCtc().CyclesToNextInterrupt(), 7u);
  // The variable step never leaves the sound task without progress.
  Render(0.05);
}

TEST_F(X1Test, PlayCodeShiftsBgmCopiesAndUnloadedSongsKeepTheCommand) {
  const std::vector<uint8_t> song = boardtest::Pattern(8192, 1), voice = boardtest::Pattern(1024, 9);
  StartIdle("opm", {{"b5.bin", song}, {"v5.bin", voice}}, {{"bgm", "b5.bin", 5}, {"voice", "v5.bin", 5}});
  X1Driver* d = x1();
  ASSERT_TRUE(d->Play(0x7F020305));
  EXPECT_EQ(X1Driver::ReadPort(0x0001), 5);
  EXPECT_EQ(X1Driver::ReadPort(0x000F), 0x7F);
  EXPECT_EQ(X1Driver::ReadPort(0x0000), 1);
  EXPECT_EQ(d->GetBgmOffset(), 0x0203);
  X1Driver::WritePort(0x0001, 5);
  EXPECT_EQ(d->GetIo()[0x0000], 0);
  EXPECT_EQ(d->GetMemory()[0x4000], song[0x0203]);
  EXPECT_EQ(d->GetMemory()[0x4000 + 100], song[0x0203 + 100]);
  EXPECT_EQ(d->GetMemory()[0xE000], voice[0]);
  EXPECT_EQ(d->GetMemory()[0xE3FF], voice[0x3FF]);
  EXPECT_EQ(d->GetIo()[0x0001], 5);  // the written byte is stored as usual

  // An unloaded number and one past the table leave the command set.
  for (uint8_t number : {uint8_t(7), uint8_t(64), uint8_t(200)}) {
    d->Play(number);
    X1Driver::WritePort(0x0001, number);
    EXPECT_EQ(d->GetIo()[0x0000], 1) << int(number);
  }
  // FFh clears it.
  X1Driver::WritePort(0x0001, 0xFF);
  EXPECT_EQ(d->GetIo()[0x0000], 0);
  d->Stop();
  EXPECT_EQ(d->GetIo()[0x0000], 2);
}

TEST_F(X1Test, CopiesAndItemsStayInsideTheirAreas) {
  // mdata_num 6: the BGM buffer is 6 x 8192 + 8192 bytes; an offset of FFFFh
  // from song 5 starts past it.
  const std::vector<uint8_t> song = boardtest::Pattern(8192, 3);
  StartIdle("opm",
            {{"b5.bin", song}, {"far.bin", boardtest::Pattern(64, 5)}, {"top.bin", boardtest::Pattern(64, 7)}, {"b9.bin", song}},
            {{"bgm", "b5.bin", 5}, {"bgm", "b9.bin", 9}, {"code", "far.bin", 0x10000}, {"data", "far.bin", 0x10010},
             {"code", "top.bin", 0xFFF0}},
            {{"mdata_num", 6}, {"mdata_addr", 0xF000}});
  X1Driver* d = x1();
  // The top item stops at the end of memory.
  EXPECT_EQ(d->GetMemory()[0xFFF0], boardtest::Pattern(64, 7)[0]);
  EXPECT_EQ(d->GetMemory()[0xFFFF], boardtest::Pattern(64, 7)[15]);
  const std::vector<uint8_t> before(d->GetMemory(), d->GetMemory() + 0x10000);
  d->Play(0xFFFF05);
  X1Driver::WritePort(0x0001, 5);
  EXPECT_EQ(d->GetIo()[0x0000], 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), d->GetMemory()));
  // An offset that reaches past the buffer's end copies what lies inside it,
  // and at most up to the end of memory (mdata_addr F000h: 1000h bytes).
  d->Play(0x1F0005);
  X1Driver::WritePort(0x0001, 5);
  EXPECT_EQ(d->GetMemory()[0xF000], song[0x1F00]);
  EXPECT_EQ(d->GetMemory()[0xF0FF], song[0x1FFF]);
  // Song 9 is past mdata_num: never marked.
  d->Play(9);
  X1Driver::WritePort(0x0001, 9);
  EXPECT_EQ(d->GetIo()[0x0000], 1);
}

TEST_F(X1Test, NegativeOrOversizedTableOptionsAreRefused) {
  const std::vector<std::vector<std::pair<std::string, int>>> cases = {
      {{"mdata_num", -1}}, {{"mfile_size", -8192}}, {{"vdata_size", -1}}, {{"mdata_num", 0x7FFFFFFF}}};
  for (const auto& options : cases) {
    MakeArchive("x1bad", {{"idle.bin", IdleProgram()}});
    Entry("x1", "opm", "x1bad", {{"code", "idle.bin", 0}}, options);
    EXPECT_FALSE(Start()) << options[0].first;
    EXPECT_NE(task().GetDriverErrorText().find("Invalid option"), std::string::npos) << task().GetDriverErrorText();
  }
  MakeArchive("x1bad", {{"idle.bin", IdleProgram()}});
  Entry("x1", "opm", "x1none", {{"code", "idle.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: x1none");
}

TEST_F(X1Test, PsgMixDefaultFollowsTheEngineAndChipsFollowTheSubtype) {
  StartIdle("opn", {}, {});
  EXPECT_EQ(x1()->GetPsgMix(), 100);
  EXPECT_NE(x1()->GetOpn(), nullptr);
  EXPECT_EQ(x1()->GetOpm(0), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "YM2203");
  StartIdle("opmx2", {}, {}, {{"classic_psg", 0}});
  EXPECT_EQ(x1()->GetPsgMix(), 239);
  EXPECT_NE(x1()->GetOpm(1), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "CZ-8BS1");
  // Without the chip its ports answer FFh.
  StartIdle("psg", {}, {});
  for (uint16_t port : {0x00E0, 0x0700, 0x0701, 0x0704, 0x0708, 0x070C, 0x0705, 0x070F})
    EXPECT_EQ(X1Driver::ReadPort(port), 0xFF) << port;
  EXPECT_EQ(X1Driver::ReadPort(0x1A01), 0x00);
  EXPECT_EQ(x1()->GetTimer()->period, 1.0 / 120.0);
}

TEST_F(X1Test, RegisterViewShowsTheZ80AndTheCtcChannels) {
  StartIdle("opm", {}, {}, {{"ctc1", 0x33}});
  X1Driver* d = x1();
  ssDriverInfoCPU* view = task().GetDriverInfo()->GetCpuView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetName(0), "Z80");
  ASSERT_EQ(view->GetRegisterCount(), 50);
  ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS] = {};
  view->GetRegisterDefs(defs);
  EXPECT_STREQ(defs[0].name, "AF");
  EXPECT_STREQ(defs[12].name, "PC");
  EXPECT_STREQ(defs[21].name, "IFF");
  EXPECT_STREQ(defs[26].name, "ch0");
  EXPECT_EQ(defs[26].width, 0);
  EXPECT_STREQ(defs[27].name, "IVR");
  EXPECT_STREQ(defs[44].name, "ch3");
  EXPECT_STREQ(defs[49].name, "DC");
  d->GetCtc().Write(0, 0x40);
  uint32_t values[DRIVER_INFO_MAX_REGISTERS] = {};
  view->GetRegisterValues(values);
  EXPECT_EQ(values[12], 2u);  // PC after DI; HALT
  EXPECT_EQ(values[27], 0x40u);
  EXPECT_EQ(values[28], 0x02u);  // channel 0 in reset
  EXPECT_EQ(values[32 + 4], 0x33u);
  EXPECT_EQ(values[44 + 4], 128u);  // ctc3 default
  // The register area holds the PSG's registers after a step.
  double used[4];
  d->StepVariable(0.001, used);
  EXPECT_EQ(d->GetRegisterArea()[7], 0x38);
  EXPECT_EQ(d->GetView(0)->GetViewSize(), 768u);
}

struct X1LogTest : X1Test {
  void SetUp() override {
    user.Config("s98enable", "2151").Config("wave_dir", user.root());
    X1Test::SetUp();
    ssInstallS98Hooks();  // as the player's start-up does
  }
};

TEST_F(X1LogTest, LoggingForcesPsgPcmAnd2151LogsOnlyTheFirstChip) {
  StartIdle("opmx2", {}, {});
  X1Driver* d = x1();
  EXPECT_EQ(d->GetUsePsgPcm(), 1);
  EXPECT_DOUBLE_EQ(d->GetTimer()->period, 1.0 / Rate());
  ASSERT_NE(d->GetS98(), nullptr);
  EXPECT_EQ(d->GetS98()->DeviceCount(), 1);
  // YM2151 #1's writes go to the log as device 0; #2's and the PSG's not.
  d->Play(1);
  X1Driver::WritePort(0x0700, 0x20);
  X1Driver::WritePort(0x0701, 0xC7);
  X1Driver::WritePort(0x0708, 0x21);
  X1Driver::WritePort(0x0709, 0x55);
  X1Driver::WritePort(0x1C00, 0x08);
  X1Driver::WritePort(0x1B00, 0x0F);
  const std::string name = d->GetS98()->FileName();
  d->Stop();
  std::ifstream in(name, std::ios::binary);
  ASSERT_TRUE(in.good()) << name;
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find(std::string("\x00\x20\xC7", 3)), std::string::npos);
  EXPECT_EQ(log.find(std::string("\x21\x55", 2)), std::string::npos);
  EXPECT_EQ(log.find(std::string("\x08\x0F", 2)), std::string::npos);
}

// Every X1 subtype and the FM-7 records are in the driver list that
// `mirl -list` writes from the program's own table.
TEST_F(X1Test, PlayerListsTheFourSubtypes) {
  mirl_test::PlayerProcess::Options options;
  options.args = {"-list"};
  options.cwd = user.root();
  options.env = {"MIRL_QUIT_AFTER_MS=300"};
  ASSERT_EQ(mirl_test::run_player(options), 0);
  std::ifstream in(user.file("drivers.xml"));
  std::stringstream text;
  text << in.rdbuf();
  const std::string list = text.str();
  const size_t x1 = list.find("<name>x1</name>");
  ASSERT_NE(x1, std::string::npos);
  for (const char* sub : {"opm", "psg", "opmx2", "opn"})
    EXPECT_NE(list.find(std::string("<subtype><name>") + sub + "</name>", x1), std::string::npos) << sub;
  EXPECT_NE(list.find("SHARP X1turbo with YM2203 (for THE RETURN OF ISHTAR X1)"), std::string::npos);
  // And the FM-7 players' records.
  for (const char* text : {"<name>fm7</name>", "<name>fm77av</name>", "<name>mucomfm</name>", "Fujitsu FM77AV",
                           "XANADU scenarioII (FM-7, PSG)", "Ys (FM-77AV)"})
    EXPECT_NE(list.find(text), std::string::npos) << text;
}

// The command-line renderer plays the zipped FM program into a WAV.
TEST_F(X1Test, RendererPlaysTheFmProgram) {
  MakeArchive("x1demo", {{"prog.bin", OpmProgram()}, {"song5.bin", ToneSong()}});
  uint32_t rate = 0;
  const std::vector<double> left = RenderWithTool(
      "--archive x1demo --family x1 --type opm --rom code:0:prog.bin --rom bgm:5:song5.bin --code 5", 2.0, rate);
  ASSERT_GE(left.size(), 32768u);
  EXPECT_GT(sigtest::AcRms(left), 100.0);
  EXPECT_NEAR(sigtest::Cents(sigtest::PeakFrequency(left, rate, 32768, 50.0), boardtest::OpmToneHz(4000000.0)),
              0.0, 5.0);
}

}  // namespace
