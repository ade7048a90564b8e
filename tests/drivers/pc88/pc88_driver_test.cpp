// The PC-8801 player through the registry and the sound task: factories,
// the song-request ports, the interrupt sources, the clock and banking.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/timer.h"
#include "drivers/pc88/pc88_driver.h"
#include "drivers/pc88/pc88_family.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/pc88/pc88_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;

struct Pc88Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_pc88); }
  PC88Driver* d() { return driver<PC88Driver>(); }

  // A "pc88"/`type` title with the test program and songs 3 and 5 (song 5
  // holds a marker 0x34 bytes in).
  bool OpenPc88(const std::string& type = "opn", std::vector<std::pair<std::string, int>> options = {},
                std::vector<Rom> extra = {}) {
    std::vector<uint8_t> song5(8192, 0);
    song5[0] = 0x55;
    song5[0x34] = 0xA5;
    MakeArchive("pc88fix", {{"prog.bin", pc88test::Pc88Program()}, {"tone.bin", pc88test::ToneSong()},
                            {"five.bin", song5}, {"voice5.bin", std::vector<uint8_t>(1024, 0x77)}});
    std::vector<Rom> roms = {{"code", "prog.bin", 0}, {"bgm", "tone.bin", 1}, {"bgm", "five.bin", 5},
                             {"voice", "voice5.bin", 5}};
    roms.insert(roms.end(), extra.begin(), extra.end());
    Entry("pc88", type, "pc88fix", roms, options);
    return Start();
  }
};

TEST_F(Pc88Test, FactoryMatchesFamilyAndSubtypeExactly) {
  const struct {
    const char* family;
    const char* subtype;
    int model;
  } cases[] = {
      {"pc88", "opna", 0},    {"pc88", "opn", 1},     {"pc80sr", "opn", 2},  {"pc88", "8801-10", 3},
      {"pc88", "8801-11", 4}, {"pc88", "hibiki", 5},  {"pc88", "OPNA", -1},  {"pc80sr", "opna", -1},
      {"PC88", "opn", -1},    {"pc88", "opn ", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(PC88Driver::ModelOf(c.family, c.subtype), c.model) << c.family << "/" << c.subtype;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.subtype);
    Entry(c.family, c.subtype, "none", {});
    ssSoundDriver* made = ssDriverRegistry::GetInstance().CreateDriver(entry);
    auto* pc88 = dynamic_cast<PC88Driver*>(made);
    EXPECT_EQ(pc88 != nullptr, c.model >= 0);
    if (pc88) {
      EXPECT_EQ(pc88->GetModel(), c.model);
    }
    delete made;
  }
}

TEST_F(Pc88Test, PlayLatchesTheCodeAndTheSongRequestCopiesFromTheOffset) {
  ASSERT_TRUE(OpenPc88());
  uint8_t* ram = d()->Ram();
  EXPECT_EQ(ram[0x79D7], '4');  // the model digit of the mkIISR
  ASSERT_TRUE(d()->Play(0x00003405));
  EXPECT_EQ(PC88Driver::PortRead(0x01), 5);
  EXPECT_EQ(PC88Driver::PortRead(0x80), 0);
  EXPECT_EQ(d()->Port(0x00), 1);
  EXPECT_EQ(d()->GetSongOffset(), 0x34u);
  PC88Driver::PortWrite(0x01, 5);
  EXPECT_EQ(ram[0x4000], 0xA5);  // song 5 from 0x34 bytes into its slot
  EXPECT_EQ(d()->Port(0x00), 0);
  EXPECT_EQ(ram[0xF000], 0x77);  // and voice 5 with it

  // Song 3 was never loaded: port 0x00 keeps its command, RAM stays.
  d()->Play(0x03);
  std::vector<uint8_t> before(ram, ram + 0x10000);
  PC88Driver::PortWrite(0x01, 3);
  EXPECT_EQ(d()->Port(0x00), 1);
  EXPECT_EQ(d()->Port(0x01), 3);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), ram));
  PC88Driver::PortWrite(0x01, 0xFF);
  EXPECT_EQ(d()->Port(0x00), 0);

  // Bits 24-31 reach port 0x80; Stop puts 2 in port 0x00.
  d()->Play(int(0x7F000001));
  EXPECT_EQ(PC88Driver::PortRead(0x80), 0x7F);
  d()->Stop();
  EXPECT_EQ(PC88Driver::PortRead(0x00), 2);
}

TEST_F(Pc88Test, SongCopiesStopAtTheTopOfRamAndTheEndOfTheArea) {
  ASSERT_TRUE(OpenPc88("opn", {{"mdata_addr", 0xF000}, {"mdata_size", 8192}, {"mdata_num", 8}, {"vdata_addr", 0xE000}}));
  uint8_t* ram = d()->Ram();
  d()->Play(0x05);
  PC88Driver::PortWrite(0x01, 5);
  EXPECT_EQ(ram[0xF000], 0x55);
  // 4,096 bytes: the song's 0x1000th byte would be past 0xFFFF.
  EXPECT_EQ(d()->Songs().SlotSize(), 8192u);
  // An offset far past the slot (bits 8-23 all set) copies only what the
  // area holds, never past it.
  std::memset(ram + 0xF000, 0xEE, 0x1000);
  d()->Play(0x00FFFF05);
  PC88Driver::PortWrite(0x01, 5);
  EXPECT_EQ(ram[0xF000], 0xEE);
  // Slot 9 is past mdata_num 8: nothing, the command stays.
  d()->Play(0x09);
  PC88Driver::PortWrite(0x01, 9);
  EXPECT_EQ(d()->Port(0x00), 1);
}

TEST_F(Pc88Test, NegativeOrHugeSongAreasAreRefused) {
  const std::vector<std::pair<std::string, int>> cases[] = {
      {{"mfile_size", -1}}, {{"mdata_num", -64}}, {{"mfile_size", 65535}, {"mdata_num", 100000}},
      {{"vfile_size", 0x7FFFFFFF}, {"mdata_num", 2}}};
  for (const auto& options : cases) {
    EXPECT_FALSE(OpenPc88("opn", options));
    EXPECT_EQ(task().GetDriverErrorText().rfind("Invalid option: ", 0), 0u) << task().GetDriverErrorText();
  }
}

TEST_F(Pc88Test, MissingFilesGiveTheirErrors) {
  // A member the archive lacks.
  EXPECT_FALSE(OpenPc88("opn", {}, {{"bgm", "nosuch.bin", 2}}));
  EXPECT_EQ(task().GetDriverErrorText(), "Archive not found: nosuch.bin");
  // No archive at all.
  Entry("pc88", "opn", "nosuchset", {{"code", "prog.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuchset");
  // The BASIC ROM asked for and not there.
  EXPECT_FALSE(OpenPc88("opn", {{"use_n88rom", 1}}));
  EXPECT_EQ(task().GetDriverErrorText(), "File open error: N88.ROM");
}

TEST_F(Pc88Test, BinaryTextAndItemsPastTheirAreas) {
  ASSERT_TRUE(OpenPc88("opn", {}, {{"code", "prog.bin", 0xFFF0}, {"binary", "C3 00 40", 0x3000},
                                   {"binary", "0102 1 2 123 zz", 0x3010}, {"binary", "AABBCC", 0xFFFE},
                                   {"code", "tone.bin", 0x10000}, {"adpcm", "tone.bin", 0x40000},
                                   {"bgm", "tone.bin", 64}, {"voice", "tone.bin", 1000}}));
  const uint8_t* ram = d()->Ram();
  EXPECT_EQ(ram[0x3000], 0xC3);
  EXPECT_EQ(ram[0x3001], 0x00);
  EXPECT_EQ(ram[0x3002], 0x40);
  const uint8_t want[] = {0x01, 0x02, 0x01, 0x02, 0x12, 0x03};
  EXPECT_EQ(std::memcmp(ram + 0x3010, want, sizeof(want)), 0);
  EXPECT_EQ(ram[0xFFFE], 0xAA);
  EXPECT_EQ(ram[0xFFFF], 0xBB);  // 0xCC would be past the RAM
  EXPECT_EQ(ram[0xFFF0], 0xF3);  // the program's first bytes, cut at 0xFFFF
  EXPECT_FALSE(d()->Songs().Has(64));
}

TEST_F(Pc88Test, BinaryJumpAtZeroRunsFromThere) {
  ASSERT_TRUE(OpenPc88("opn", {}, {{"binary", "C3 00 40", 0}}));
  EXPECT_EQ(d()->Ram()[0], 0xC3);
  EXPECT_EQ(d()->Ram()[2], 0x40);
}

TEST_F(Pc88Test, ClockFollowsTheLowFiveBitsOfBaseclock) {
  const struct {
    int baseclock;
    double hz;
    uint8_t port6e;
  } cases[] = {{8, 8 * 998400.0, 0x7F}, {40, 8 * 998400.0, 0x7F}, {4, 3993600.0, 0xFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baseclock);
    ASSERT_TRUE(OpenPc88("opn", {{"baseclock", c.baseclock}}));
    EXPECT_DOUBLE_EQ(d()->GetClock(), c.hz);
    EXPECT_EQ(PC88Driver::PortRead(0x6E), c.port6e);
  }
}

TEST_F(Pc88Test, ClockTimerByModelAndUseRtc) {
  const struct {
    const char* family;
    const char* type;
    int use_rtc;
    bool timer;
  } cases[] = {{"pc88", "8801-10", 0, true}, {"pc88", "hibiki", 0, true}, {"pc88", "opn", 0, false},
               {"pc88", "opn", 1, true},     {"pc80sr", "opn", 0, false}, {"pc88", "opna", 1, true},
               {"pc88", "8801-11", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + "/" + c.type);
    ASSERT_TRUE(StartTitle(c.family, c.type, "pc88fix", {{"prog.bin", pc88test::Pc88Program()}},
                           {{"code", "prog.bin", 0}}, {{"use_rtc", c.use_rtc}}));
    ASSERT_EQ(d()->GetClockTimer() != nullptr, c.timer);
    if (c.timer) {
      EXPECT_NEAR(d()->GetClockTimer()->period, 1.0 / 600.0, 1e-12);
    }
  }
}

TEST_F(Pc88Test, SoundMaskHoldsTheTimerInterruptBack) {
  ASSERT_TRUE(OpenPc88());
  Pc88InterruptController& pic = d()->Interrupts();
  PC88Driver::PortWrite(0x32, 0x80);  // masked
  d()->OnTimer(PC88Driver::kTimerB);
  EXPECT_TRUE(d()->IsSoundIrqActive());
  EXPECT_EQ(pic.GetPending() & 0x10, 0u);
  PC88Driver::PortWrite(0x32, 0x00);  // unmasked: level 4 is raised now
  EXPECT_NE(pic.GetPending() & 0x10, 0u);
  PC88Driver::PortWrite(0x32, 0x80);  // masked again while active: dropped
  EXPECT_EQ(pic.GetPending() & 0x10, 0u);
  // The release marks it inactive, and an unmask then raises nothing.
  d()->OnTimer(PC88Driver::kIrqRelease);
  PC88Driver::PortWrite(0x32, 0x00);
  EXPECT_EQ(pic.GetPending() & 0x10, 0u);
  // The release does not take back a request already raised.
  d()->OnTimer(PC88Driver::kTimerA);
  d()->OnTimer(PC88Driver::kIrqRelease);
  EXPECT_NE(pic.GetPending() & 0x10, 0u);
}

TEST_F(Pc88Test, TimerInterruptsReachTheProgramAtTheTimerRate) {
  ASSERT_TRUE(OpenPc88());
  ssYM2203* opn = d()->GetOpn();
  ASSERT_NE(opn, nullptr);
  Render(2.0);
  const double period = opn->GetPeriodB();
  ASSERT_GT(period, 0.0);
  const uint16_t count = pc88::Word(d()->Ram(), pc88test::kCounter);
  EXPECT_NEAR(count, 2.0 / period, 2.0 / period * 0.02 + 2);
}

TEST_F(Pc88Test, ClockAndRetraceInterruptsReachTheProgramWhenEnabled) {
  // Port 0xE6 = 3 enables the clock (level 2) and the retrace (level 1).
  ASSERT_TRUE(StartTitle("pc88", "opna", "pc88fix", {{"prog.bin", pc88test::Pc88Program(0xC0, 0x03)}},
                         {{"code", "prog.bin", 0}}, {{"use_rtc", 1}, {"use_vrtc", 1}}));
  ASSERT_NE(d()->GetRetraceTimer(), nullptr);
  EXPECT_NEAR(d()->GetRetraceTimer()->period, 1.0 / 62.42, 1e-12);
  EXPECT_EQ(d()->Ram()[0x79D7], '9');
  Render(1.0);
  // 600 clock and 62 retrace interrupts a second share the counter.
  EXPECT_NEAR(pc88::Word(d()->Ram(), pc88test::kClockCounter), 662, 12);
  // With the levels disabled again (port 0xE6 = 0) requests are lost.
  PC88Driver::PortWrite(0xE6, 0);
  d()->OnTimer(PC88Driver::kClockId);
  EXPECT_EQ(d()->Interrupts().GetPending() & 0x04, 0u);
}

TEST_F(Pc88Test, PlayKeysTheToneAndStopKeysItOff) {
  ASSERT_TRUE(OpenPc88());
  ASSERT_TRUE(d()->Play(1));
  // Its pitch is the family tone table's pc88_opn row.
  Render(0.1);
  EXPECT_GT(sigtest::AcRms(Render(0.2)), 100.0);
  d()->Stop();
  EXPECT_EQ(d()->Port(0x00), 2);
  Render(0.5);
  EXPECT_EQ(d()->GetOpn()->GetRegister(0x28), 0x00);
  EXPECT_LT(sigtest::AcRms(Render(0.2)), 1.0);
}

TEST_F(Pc88Test, TextWindowAndBanks) {
  ASSERT_TRUE(OpenPc88("opn", {{"use_gvram", 1}}));
  uint8_t* ram = d()->Ram();
  EXPECT_EQ(d()->GetWindow(), 0x80);
  EXPECT_EQ(PC88Driver::PortRead(0x70), 0x80);
  PC88Driver::PortWrite(0x70, 0x12);
  PC88Driver::WindowWrite(0x8005, 0x99);
  EXPECT_EQ(ram[0x1205], 0x99);
  PC88Driver::PortWrite(0x78, 0);
  EXPECT_EQ(d()->GetWindow(), 0x13);
  ram[0x1405] = 0x5A;
  EXPECT_EQ(PC88Driver::WindowRead(0x8105), 0x5A);  // 0x1300 + 0x105
  // A window of 0xFF wraps inside the RAM.
  PC88Driver::PortWrite(0x70, 0xFF);
  PC88Driver::WindowWrite(0x83FF, 0x42);
  EXPECT_EQ(ram[0x02FF], 0x42);
  // Graphic planes at 0xC000 and the plane code in port 0x5C.
  const struct {
    uint8_t port, code;
  } planes[] = {{0x5C, 1}, {0x5D, 2}, {0x5E, 4}, {0x5F, 0}};
  for (const auto& p : planes) {
    PC88Driver::PortWrite(p.port, 0);
    EXPECT_EQ(PC88Driver::PortRead(0x5C), p.code);
  }
}
}  // namespace
