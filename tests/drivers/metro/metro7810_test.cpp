// The Metro uPD7810 boards with a hand-assembled program: its NMI handler
// turns the serial receiver on, waits for the byte, logs it (a count at
// 8000h, the bytes from 8001h) and on two codes calls a routine that writes
// the board's FM chip through port A and the strobes of port B.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/upd7810/upd7810.h"
#include "drivers/metro/metro7810_driver.h"
#include "drivers/metro/metro_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2413.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"
#include "tests/drivers/metro/metro7810_fixture.h"

namespace {

using namespace metro7810test;

struct Metro7810Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_metro); }
  void Open(const std::string& type, const std::vector<uint8_t>& program,
            const std::vector<boardtest::Member>& extra = {}, const std::vector<boardtest::Rom>& extra_roms = {},
            const std::vector<std::pair<std::string, int>>& options = {}) {
    std::vector<boardtest::Member> members = {{"prog.bin", program}};
    members.insert(members.end(), extra.begin(), extra.end());
    MakeArchive(type, members);
    std::vector<boardtest::Rom> roms = {{"code", "prog.bin", 0}};
    roms.insert(roms.end(), extra_roms.begin(), extra_roms.end());
    Entry("metro", type, type, roms, options);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  Board* d() { return driver<Board>(); }
  // The bytes the program logged.
  std::vector<uint8_t> Logged() {
    const uint8_t* ram = d()->GetRam();
    return std::vector<uint8_t>(ram + kLog + 1, ram + kLog + 1 + ram[kLog]);
  }
};

struct Stopping {
  const char* type;
  std::vector<uint8_t> stop;
};
const Stopping kBoards[] = {{"daitorid", {0xFF, 0xFA, 0x00}}, {"dharma", {0xFF, 0xFA}}};

// Each byte is announced by an NMI and taken bit by bit from the serial
// input; the third waits for the next Update. Stop sends its own sequence.
TEST_F(Metro7810Test, CodesArriveAsNmiAnnouncedBytes) {
  for (const Stopping& b : kBoards) {
    SCOPED_TRACE(b.type);
    Open(b.type, ProgramFor(b.type));
    d()->Update(0.001, 44100.0);
    const uint64_t before = d()->GetCpu().ElapsedCycles();
    ASSERT_TRUE(d()->Play(0x15A));
    const uint64_t spent = d()->GetCpu().ElapsedCycles() - before;
    EXPECT_GE(spent, 100000u);
    EXPECT_LT(spent, 100000u + 40);  // at most the instruction under way at each end
    EXPECT_EQ(Logged(), (std::vector<uint8_t>{0xFF, 0xFE}));
    EXPECT_EQ(d()->GetCodeLatch(), 0x5A);  // only the low byte goes out
    d()->Update(0.001, 44100.0);
    EXPECT_EQ(Logged(), (std::vector<uint8_t>{0xFF, 0xFE, 0x5A}));
    EXPECT_EQ(d()->GetCodeLatch(), 0);  // eight bits read

    ASSERT_TRUE(d()->Stop());
    d()->Update(0.001, 44100.0);
    std::vector<uint8_t> want = {0xFF, 0xFE, 0x5A};
    want.insert(want.end(), b.stop.begin(), b.stop.end());
    EXPECT_EQ(Logged(), want);
    ssSoundTask::DestroyInstance();
  }
}

// Line 60 hands out the latch lowest bit first and shifts it; once eight
// bits are out it reads 0. Other lines answer the state they were given.
TEST_F(Metro7810Test, SerialInputShiftsTheLatchOut) {
  Open("daitorid", ProgramFor("daitorid"));
  ASSERT_TRUE(d()->Play(0x5A));
  std::vector<int> bits;
  for (int i = 0; i < 10; ++i) bits.push_back(Board::IoLine(Board::kSerialLine, 0));
  EXPECT_EQ(bits, (std::vector<int>{0, 1, 0, 1, 1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(d()->GetCodeLatch(), 0);
  EXPECT_EQ(Board::IoLine(UPD7810_LINE_INT1, 1), 1);
  EXPECT_EQ(Board::IoLine(59, 0), 0);
}

// The PCM phrase table: phrase 1 from 400h to FFFh.
std::vector<uint8_t> PhrasePcm() {
  std::vector<uint8_t> pcm(0x1000, 0x80);
  const uint8_t entry[] = {0x00, 0x04, 0x00, 0x00, 0x0F, 0xFF};
  std::copy(std::begin(entry), std::end(entry), pcm.begin() + 8);
  return pcm;
}

void Strobe(uint8_t port_a, uint8_t port_b) {
  Board::PortWrite(UPD7810_PORT_A, port_a);
  Board::PortWrite(UPD7810_PORT_B, kIdle);
  Board::PortWrite(UPD7810_PORT_B, port_b);
}

// Daitoride: bit 6 falling writes the YM2151 (bit 1 the port) and with bit
// 3 low reads it back; bits 2 and 3 falling with bit 4 low write and read
// the MSM6295. Bit 7 falling strobes nothing, whatever else falls.
TEST_F(Metro7810Test, DaitoridePortBStrobes) {
  Open("daitorid", ProgramFor("daitorid"), {{"pcm.bin", PhrasePcm()}}, {{"pcm", "pcm.bin", 0}});
  ssYM2151* opm = d()->GetOpm();
  ssMSM6295* oki = d()->GetOki();
  Strobe(0x20, 0xB9);
  Strobe(0xC7, 0xBB);
  EXPECT_EQ(opm->GetRegister(0x20), 0xC7);

  Strobe(0x28, 0x39);  // bits 7, 6, 2 and 1 fall together
  EXPECT_EQ(opm->GetLatch(), 0x20);
  EXPECT_EQ(d()->GetPortB(), 0x39);
  Board::PortWrite(UPD7810_PORT_B, 0x19);  // from bit 7 clear: no guard, but nothing else falls
  EXPECT_EQ(opm->GetLatch(), 0x20);

  Strobe(0x55, 0xB7);  // read the status port
  EXPECT_EQ(Board::PortRead(UPD7810_PORT_A), opm->Read(1));
  EXPECT_NE(Board::PortRead(UPD7810_PORT_A), 0x55);

  Strobe(0x81, 0xEB);
  Strobe(0x10, 0xEB);
  EXPECT_EQ(oki->ReadStatus() & 1, 1);  // phrase 1 plays on voice 0
  Strobe(0x55, 0xE7);
  EXPECT_EQ(Board::PortRead(UPD7810_PORT_A), oki->ReadStatus());
  EXPECT_EQ(Board::PortRead(UPD7810_PORT_B), 0);
}

// Daruma Doujyou: bit 5 falling writes the YM2413; it has no status reads.
TEST_F(Metro7810Test, DarumaPortBStrobes) {
  Open("dharma", ProgramFor("dharma"), {{"pcm.bin", PhrasePcm()}}, {{"pcm", "pcm.bin", 0}});
  Strobe(0x30, 0xD9);
  Strobe(0x15, 0xDB);
  EXPECT_EQ(d()->GetOpll()->GetRegister(0x30), 0x15);
  Strobe(0x31, 0x59);  // bit 7 falls with bit 5
  EXPECT_EQ(d()->GetOpll()->GetLatch(), 0x30);
  Strobe(0x81, 0xEB);
  Strobe(0x10, 0xEB);
  EXPECT_EQ(d()->GetOki()->ReadStatus() & 1, 1);
  Strobe(0x55, 0xE7);
  EXPECT_EQ(Board::PortRead(UPD7810_PORT_A), 0x55);
}

// Port C bits 6-4 pick the 16 KB bank at 4000h (bits 5-4 on Daruma
// Doujyou); bank 1 after Open.
TEST_F(Metro7810Test, PortCSelectsTheBank) {
  struct Case {
    const char* type;
    uint8_t value;
    int bank;
  };
  const Case cases[] = {{"daitorid", 0x70, 7}, {"dharma", 0x70, 3}, {"daitorid", 0x8F, 0}, {"dharma", 0x20, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
    std::vector<uint8_t> program = ProgramFor(c.type);
    for (size_t bank = 0; bank < Board::kCodeSize / Board::kBankSize; ++bank)
      program[bank * Board::kBankSize + 0x10] = uint8_t(0xB0 + bank);
    Open(c.type, program);
    EXPECT_EQ(d()->GetBank(), 1);
    EXPECT_EQ(cpumem_read8(0x4010), 0xB1);
    Board::PortWrite(UPD7810_PORT_C, c.value);
    EXPECT_EQ(d()->GetBank(), c.bank);
    EXPECT_EQ(cpumem_read8(0x4010), 0xB0 + c.bank);
    EXPECT_EQ(cpumem_fetch_opcode8(0x4010), 0xB0 + c.bank);
    ssSoundTask::DestroyInstance();
  }
}

// code_size bounds each code file; the rest of the region stays zero.
TEST_F(Metro7810Test, CodeSizeBoundsEachFile) {
  std::vector<uint8_t> program = ProgramFor("daitorid");
  for (size_t i = 0x4000; i < program.size(); ++i) program[i] = 0x5C;
  Open("daitorid", program, {{"tail.bin", std::vector<uint8_t>(0x8000, 0x33)}}, {{"code", "tail.bin", 0x1C000}},
       {{"code_size", 0x10000}});
  EXPECT_EQ(d()->GetCode()[0xFFFF], 0x5C);
  EXPECT_EQ(d()->GetCode()[0x10000], 0x00);
  EXPECT_EQ(d()->GetCode()[0x1BFFF], 0x00);
  EXPECT_EQ(d()->GetCode()[0x1C000], 0x33);
  EXPECT_EQ(d()->GetCode()[Board::kCodeSize - 1], 0x33);  // the second file stops at the region's end
}

// Each board's chips, panel and timers; the YM2151's interrupt reaches INT1.
TEST_F(Metro7810Test, OpenSetsUpEachBoard) {
  Open("daitorid", ProgramFor("daitorid"));
  EXPECT_EQ(d()->GetVariant(), Board::kDaitorid);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DAI TORIDE");
  ASSERT_NE(d()->GetOpm(), nullptr);
  EXPECT_EQ(d()->GetOpll(), nullptr);
  EXPECT_EQ(d()->GetPacingTimer(), nullptr);
  EXPECT_TRUE(InMixer(d()->GetOpm()));
  EXPECT_TRUE(InMixer(d()->GetOki()));
  d()->OnTimer(kBoardFmTimerA);
  EXPECT_EQ(d()->GetCpu().GetLine(UPD7810_LINE_INT1), CPU_LINE_ASSERT);
  d()->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d()->GetCpu().GetLine(UPD7810_LINE_INT1), CPU_LINE_CLEAR);
  const uint64_t before = d()->GetCpu().ElapsedCycles();
  d()->Update(0.001, 44100.0);  // 12,000 cycles at 12 MHz
  EXPECT_NEAR(double(d()->GetCpu().ElapsedCycles() - before), 12000.0, 10.0);
  ssSoundTask::DestroyInstance();

  Open("dharma", ProgramFor("dharma"));
  EXPECT_EQ(d()->GetVariant(), Board::kDharma);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DARUMA DOUJYOU");
  ASSERT_NE(d()->GetOpll(), nullptr);
  EXPECT_EQ(d()->GetOpm(), nullptr);
  EXPECT_TRUE(InMixer(d()->GetOpll()));
  ASSERT_NE(d()->GetPacingTimer(), nullptr);
  EXPECT_EQ(d()->GetPacingTimer()->id, Board::kPacingTimerId);
  EXPECT_DOUBLE_EQ(d()->GetPacingTimer()->period, 0.001);
  d()->OnTimer(Board::kPacingTimerId);
  EXPECT_EQ(d()->GetCpu().GetLine(UPD7810_LINE_INT1), CPU_LINE_CLEAR);
}

// The tone code keys each board's FM tone; Stop's 0xFA keys it off.
TEST_F(Metro7810Test, ToneThenSilenceAfterStop) {
  for (const char* type : {"daitorid", "dharma"}) {
    SCOPED_TRACE(type);
    Open(type, ProgramFor(type));
    ASSERT_TRUE(d()->Play(kToneCode));
    const std::vector<double> tone = Render(0.5);
    EXPECT_GT(sigtest::AcRms(tone), 100.0);
    EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0, 0.0), 440.0, 4.4);
    ASSERT_TRUE(d()->Stop());
    EXPECT_LT(boardtest::TailPeak(Render(2.0)), 50.0);
    ssSoundTask::DestroyInstance();
  }
}

}  // namespace
