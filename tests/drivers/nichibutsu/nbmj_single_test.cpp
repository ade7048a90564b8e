// The single-processor mahjong boards: synthetic game programs whose CRC-32
// is forged to the versions the drivers know, so that each stub, request
// byte, interrupt rate and memory map is reached the way a real program
// reaches it; the request hand-over on ports 0xF0/0xF1; and a tone of each
// board through the player.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/timer.h"
#include "drivers/base/driver_info.h"
#include "drivers/nichibutsu/nbmj_single_opl2_driver.h"
#include "drivers/nichibutsu/nbmj_single_psg_driver.h"
#include "drivers/nichibutsu/nichibutsu_family.h"
#include "sound/chips/ay8910.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/nichibutsu/nbmj_single_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/crc_forge.h"

namespace {

using boardtest::Image;

using nbmjtest::Hi;
using nbmjtest::InitBody;
using nbmjtest::Jump;
using nbmjtest::Lo;
using nbmjtest::Marks;
using nbmjtest::OplOut;
using nbmjtest::OplProgram;
using nbmjtest::PlayBody;
using nbmjtest::PsgGame;
using nbmjtest::PsgOut;
using nbmjtest::PsgProgram;
using nbmjtest::TickBody;
using nbmjtest::kOplMarks;
using nbmjtest::kPsgHz;
using nbmjtest::kPsgPeriod;
using nbmjtest::kToneCode;

struct Board : boardtest::BoardTest {
  void TestBody() override {}
  bool Open(const std::string& type, const std::vector<uint8_t>& program) {
    task().OpenDriver(nullptr);
    MakeArchive("nbmjfix", {{"main.bin", program}});
    Entry("nichibutsu", type, "nbmjfix", {{"code", "main.bin"}});
    return Start();
  }
  NbmjSingleBoard* d() { return driver<NbmjSingleBoard>(); }
  uint8_t Ram(uint16_t a) { return d()->GetRam()[a]; }
  int Word(uint16_t a) { return Ram(a) | Ram(a + 1) << 8; }
  // Runs the Z80 the way the sound task does.
  void Run(double seconds) { Render(seconds); }
};

struct OplTest : Board {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_nichibutsu); }
};

// The request hand-over: Play raises the flag, the stub's poll reads it
// and ends the execute call, the stub takes the code and clears the flag.
TEST_F(OplTest, RequestPortsHandTheCodeOver) {
  ASSERT_TRUE(Open("mjsikaku", OplProgram(0x12345678)));
  auto* opl = driver<NbmjSingleOpl2Driver>();
  ASSERT_NE(opl, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "MAHJONG SHIKAKU");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "YM3812");
  EXPECT_TRUE(InMixer(opl->GetOpl()));
  // Idle, the stub's poll ends every execute call at once.
  ssBoardCpu& cpu = d()->GetCpu();
  cpu.Execute(1000);
  uint64_t before = cpu.ElapsedCycles();
  cpu.Execute(1000000);
  EXPECT_LT(cpu.ElapsedCycles() - before, 100u);

  // The read that finds the request ends the call too; the stub takes the
  // code in the next one.
  ASSERT_TRUE(d()->Play(0x105));
  EXPECT_EQ(NbmjSingleOpl2Driver::PortRead(0xF0), NbmjSingleBoard::kPlayFlag);
  EXPECT_EQ(NbmjSingleOpl2Driver::PortRead(0xF1), 5);
  before = cpu.ElapsedCycles();
  cpu.Execute(1000000);
  EXPECT_LT(cpu.ElapsedCycles() - before, 100u);
  EXPECT_EQ(Ram(0xFE00), 0);
  EXPECT_EQ(d()->GetPort(0xF0), NbmjSingleBoard::kPlayFlag);
  cpu.Execute(1000000);
  EXPECT_EQ(Ram(0xFE00), 5);
  EXPECT_EQ(d()->GetPort(0xF0), 0);  // the stub's OUT cleared the flag

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetPort(0xF0), NbmjSingleBoard::kStopFlag);
  EXPECT_EQ(d()->GetPort(0xF1), 0);
  cpu.Execute(1000000);
  cpu.Execute(1000000);
  EXPECT_EQ(Ram(0xFE00), NbmjSingleOpl2Driver::kStopCode);
  EXPECT_EQ(d()->GetPort(0xF0), 0);

  // A write of 0 to the flag port drops a pending request.
  ASSERT_TRUE(d()->Play(9));
  NbmjSingleOpl2Driver::PortWrite(0xF0, 0);
  cpu.Execute(1000000);
  cpu.Execute(1000000);
  EXPECT_EQ(Ram(0xFE00), NbmjSingleOpl2Driver::kStopCode);
}

// Versions by checksum: the interrupt rate and where the request goes; any
// other program runs the usual stub.
TEST_F(OplTest, ChecksumSetsRateAndRequestByte) {
  struct Case {
    uint32_t crc;
    int hz;
    uint16_t request;
  };
  const Case cases[] = {
      {0x6B64C96A, 130, 0xFE00}, {0xBDA76C24, 170, 0xF600}, {0x0A1D3E61, 150, 0xF600},
      {0xF8148BA5, 170, 0xF600}, {0x12345678, 170, 0xFE00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.crc);
    ASSERT_TRUE(Open("mjsikaku", OplProgram(c.crc, c.request)));
    EXPECT_EQ(d()->GetChecksum(), c.crc);
    EXPECT_DOUBLE_EQ(d()->GetIrqTimer()->period, 1.0 / c.hz);
    Run(1.0);
    EXPECT_EQ(Ram(kOplMarks.init()), 0xAA);
    EXPECT_NEAR(Word(kOplMarks.ticks()), c.hz, 2);
    ASSERT_TRUE(d()->Play(0x22));
    Run(0.1);
    EXPECT_EQ(Ram(c.request), 0x22);
    const uint16_t other = c.request == 0xFE00 ? 0xF600 : 0xFE00;
    EXPECT_EQ(Ram(other), 0);
  }
}

// Ports 0x80/0x81 are the YM3812; other ports read 0xFF whatever was
// written to them.
TEST_F(OplTest, ChipPorts) {
  ASSERT_TRUE(Open("mjsikaku", OplProgram(0x12345678)));
  auto* opl = driver<NbmjSingleOpl2Driver>();
  NbmjSingleOpl2Driver::PortWrite(0x1280, 0x20);
  NbmjSingleOpl2Driver::PortWrite(0x1281, 0x21);
  EXPECT_EQ(opl->GetOpl()->GetRegister(0x20), 0x21);
  NbmjSingleOpl2Driver::PortWrite(0x40, 0x5A);
  EXPECT_EQ(NbmjSingleOpl2Driver::PortRead(0x40), 0xFF);
  EXPECT_EQ(NbmjSingleOpl2Driver::PortRead(0x82), 0xFF);
}

// Both boards: without an archive Open fails and the error stays as it was.
TEST_F(OplTest, NoArchiveFailsWithTheErrorLeftAsItWas) {
  for (const char* type : {"mjsikaku", "mahjong"}) {
    SCOPED_TRACE(type);
    task().OpenDriver(nullptr);
    Entry("nichibutsu", type, "nothere", {{"code", "main.bin"}});
    EXPECT_FALSE(Start());
    ASSERT_NE(task().GetDriver(), nullptr);
    EXPECT_EQ(task().GetDriver()->GetErrorKind(), 3);
    EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
  }
}

struct PsgTest : Board {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_nichibutsu); }
  void Open(const PsgGame& g) {
    ASSERT_TRUE(Board::Open("mahjong", PsgProgram(g)));
    ASSERT_NE(driver<NbmjSinglePSGDriver>(), nullptr);
  }
};

// Rows of the game table across its three memory maps, both kinds of
// hand-over and the stack at 7FFFh.
TEST_F(PsgTest, GameTableRowsRunTheTemplate) {
  const PsgGame games[] = {
      {0x05C1309C, 0xC0C2, 0xF9C8, 0xC0EF, 0xC120, false, 0xF000},
      {0xA362770C, 0x13A1, 0xF000, 0x13CE, 0x13F8, false, 0xF000},
      {0x6D78328D, 0x9820, 0x70E3, 0x984D, 0x987E, false, 0x7000},
      {0xEAA5B1FB, 0xB02C, 0x70EB, 0xB059, 0xB08A, false, 0x7000},
      {0xE78E0775, 0xA423, 0xFB18, 0xA450, 0xA481, false, 0xE000},
      {0x092ADF2E, 0x608C, 0xF000, 0xF30F, 0x6019, true, 0xF000},
      {0xC21DAE73, 0x728C, 0xF000, 0xF4CF, 0x7219, true, 0xF000},
  };
  for (const PsgGame& g : games) {
    SCOPED_TRACE(testing::Message() << std::hex << g.crc);
    Open(g);
    EXPECT_EQ(d()->GetChecksum(), g.crc);
    const Marks m = g.marks();
    Run(0.5);
    EXPECT_EQ(Ram(m.init()), 0xAA);
    EXPECT_EQ(Ram(g.enable), 1);
    EXPECT_NEAR(Word(m.ticks()), 30, 2);

    ASSERT_TRUE(d()->Play(7));
    Run(0.1);
    if (g.store) {
      EXPECT_EQ(Ram(g.play), 7);
      EXPECT_EQ(Ram(m.calls()), 0);
    } else {
      EXPECT_EQ(Ram(m.code()), 7);
      EXPECT_EQ(Ram(m.calls()), 1);
    }
    EXPECT_EQ(d()->GetPort(0xF0), 0);
    ASSERT_TRUE(d()->Stop());
    Run(0.1);
    EXPECT_EQ(Ram(g.store ? g.play : m.code()), NbmjSinglePSGDriver::kStopCode);
    EXPECT_EQ(d()->GetPort(0xF0), 0);
  }
}

// The three games with stubs of their own; the last two leave out code 0,
// and the last codes 14 and up.
TEST_F(PsgTest, OwnStubsAndTheCodesTheyDrop) {
  struct Case {
    PsgGame game;
    std::vector<int> passed;
    std::vector<int> dropped;
  };
  const Case cases[] = {
      {{0x812778AA, 0x5752, 0, 0x579B, 0x57C6, false, 0xE000}, {0, 5, 14, 0x30}, {}},
      {{0xAC70FACA, 0x5D4B, 0, 0x5D78, 0x5DA3, false, 0xE000, 0x0069}, {5, 13, 14, 0x30}, {0}},
      {{0xAC1D4CEC, 0x3964, 0, 0x3991, 0x39BC, false, 0xE000, 0x0100}, {1, 5, 13}, {0, 14, 0x30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.game.crc);
    Open(c.game);
    const Marks m = c.game.marks();
    Run(0.5);
    EXPECT_EQ(Ram(m.init()), 0xAA);
    EXPECT_NEAR(Word(m.ticks()), 30, 2);
    int calls = 0;
    for (int code : c.passed) {
      ASSERT_TRUE(d()->Play(code));
      Run(0.1);
      EXPECT_EQ(Ram(m.calls()), ++calls) << code;
      EXPECT_EQ(Ram(m.code()), code);
    }
    for (int code : c.dropped) {
      ASSERT_TRUE(d()->Play(code));
      Run(0.1);
      EXPECT_EQ(Ram(m.calls()), calls) << code;
      EXPECT_EQ(d()->GetPort(0xF0), 0) << code;  // taken, but not passed on
    }
    ASSERT_TRUE(d()->Stop());
    Run(0.1);
    EXPECT_EQ(Ram(m.calls()), calls + 1);
    EXPECT_EQ(Ram(m.code()), NbmjSinglePSGDriver::kStopCode);
  }
}

// A program the table does not know halts at once and stays silent; the
// rest of it is left as it was.
TEST_F(PsgTest, UnknownProgramHaltsSilently) {
  const PsgGame g{0x0BADF00D, 0xC0C2, 0xF9C8, 0xC0EF, 0xC120, false, 0xF000};
  const std::vector<uint8_t> program = PsgProgram(g);
  Open(g);
  const uint8_t* image = d()->GetProgram();
  EXPECT_EQ(std::vector<uint8_t>(image, image + 4), (std::vector<uint8_t>{0xF3, 0x76, 0x18, 0xFE}));
  EXPECT_EQ(std::vector<uint8_t>(image + 4, image + 0x10000), std::vector<uint8_t>(program.begin() + 4, program.end()));
  ASSERT_TRUE(d()->Play(kToneCode));
  const std::vector<double> out = Render(0.5);
  EXPECT_LT(boardtest::TailPeak(out), 1.0);
  EXPECT_EQ(Ram(g.marks().init()), 0);
  EXPECT_EQ(d()->GetPort(0xF0), NbmjSingleBoard::kPlayFlag);  // never taken
}

// Ports 0x83 select an AY register, 0x82 write it, 0x81 read it; other
// ports read 0xFF.
TEST_F(PsgTest, ChipPortsAndTone) {
  const PsgGame g{0x05C1309C, 0xC0C2, 0xF9C8, 0xC0EF, 0xC120, false, 0xF000};
  Open(g);
  auto* psg = driver<NbmjSinglePSGDriver>();
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "NICHIBUTSU MAHJONG");
  EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "AY-3-8910");
  EXPECT_TRUE(InMixer(psg->GetPsg()));
  NbmjSinglePSGDriver::PortWrite(0x83, 2);
  NbmjSinglePSGDriver::PortWrite(0x82, 0x5C);
  EXPECT_EQ(psg->GetPsg()->GetRegister(2), 0x5C);
  EXPECT_EQ(NbmjSinglePSGDriver::PortRead(0x81), 0x5C);
  NbmjSinglePSGDriver::PortWrite(0x40, 0x5A);
  EXPECT_EQ(NbmjSinglePSGDriver::PortRead(0x40), 0xFF);
  EXPECT_EQ(NbmjSinglePSGDriver::PortRead(0x82), 0xFF);

  Run(0.1);
  ASSERT_TRUE(d()->Play(kToneCode));
  const std::vector<double> tone = Render(0.5);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 100.0), kPsgHz, 4.0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_LT(boardtest::TailPeak(Render(0.5)), 2.0);
}

}  // namespace
