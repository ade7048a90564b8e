#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/message_log.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/i8085/i8085.h"
#include "drivers/alpha/alpha_family.h"
#include "drivers/alpha/equites_driver.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "sound/chips/msm5232.h"
#include "tests/drivers/alpha/equites_fixture.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

using equitestest::kAyTonePeriod;
using equitestest::kTrapCount;
using equitestest::Program;

struct EquitesTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_alpha);
    ASSERT_TRUE(StartTitle("alpha", "equites", "equfix", {{"sound.bin", Program()}}, {{"code", "sound.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  EquitesDriver* d() { return driver<EquitesDriver>(); }
  void RunCycles(int n) { d()->Update(n / EquitesDriver::kCpuClock, Rate()); }
  int Trap() { return d()->GetCpu().GetLine(I8085_TRAP_LINE); }
  uint8_t MsmRegister(int reg) {
    uint8_t regs[16] = {};
    d()->GetMsm()->DumpRegisters(regs, 16, 0);
    return regs[reg & 15];
  }
};

TEST_F(EquitesTest, TimerCountsCyclesAndRaisesTrapOnce) {
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "EQUITES");
  // Count 0: TRAP after the first instruction.
  EquitesDriver::PortWrite(0xE4, 0);
  EquitesDriver::PortWrite(0xE5, 0);
  EquitesDriver::PortWrite(0xE0, 0xC0);
  EXPECT_TRUE(d()->Get8155().running);
  RunCycles(1);
  EXPECT_EQ(Trap(), 1);
  EXPECT_FALSE(d()->Get8155().running);
  RunCycles(100);  // the handler takes it and drops the line
  EXPECT_EQ(Trap(), 0);
  EXPECT_EQ(cpumem_read8(kTrapCount), 1);
  RunCycles(1000);  // one-shot: no second TRAP
  EXPECT_EQ(cpumem_read8(kTrapCount), 1);

  // Count 300: not before 300 cycles, soon after.
  EquitesDriver::PortWrite(0xE4, 300 & 0xFF);
  EquitesDriver::PortWrite(0xE5, 0xC0 | (300 >> 8));  // the mode bits are dropped
  EXPECT_EQ(d()->Get8155().count, 300);
  EquitesDriver::PortWrite(0xE0, 0x40);  // bits 7-6 not both set: no start
  EXPECT_FALSE(d()->Get8155().running);
  EquitesDriver::PortWrite(0xE0, 0xC2);
  RunCycles(280);
  EXPECT_EQ(Trap(), 0);
  RunCycles(40);
  EXPECT_EQ(Trap(), 1);
}

TEST_F(EquitesTest, LatchStopAndInterruptAddresses) {
  ASSERT_TRUE(d()->Play(0x112));
  EXPECT_EQ(EquitesDriver::ReadHandler(0xC000), 0x12u);
  EXPECT_EQ(EquitesDriver::ReadHandler(0xC001), 0xFFu);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetLatch(), 0x10);
  ssBoardCpu& cpu = d()->GetCpu();
  EXPECT_EQ(cpu.GetLine(I8085_INTR_LINE), 0);
  EXPECT_EQ(Trap(), 0);
  EquitesDriver::WriteHandler(0xC0FF, 0x55);
  EXPECT_EQ(d()->GetLatch(), 0);
  EquitesDriver::WriteHandler(0xC0FA, 0);
  EXPECT_EQ(cpu.GetLine(I8085_INTR_LINE), 1);
  EXPECT_EQ(EquitesDriver::IrqAck(I8085_INTR_LINE), 0xFF);
  EXPECT_EQ(cpu.GetLine(I8085_INTR_LINE), 0);
  EquitesDriver::WriteHandler(0xC0F9, 0);  // a pulse: the line ends low
  EXPECT_EQ(cpu.GetLine(I8085_RST75_LINE), 0);
}

TEST_F(EquitesTest, DacLatchFollowsCommandBitAndPortB) {
  struct Case {
    uint8_t command, port_b;
    int dac1, dac2;
  } cases[] = {{0x00, 0x03, 0, 0}, {0x02, 0x01, 1, 0}, {0x02, 0x02, 0, 1}, {0x02, 0x03, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.command) << "/" << int(c.port_b));
    EquitesDriver::PortWrite(0xE0, c.command);
    EquitesDriver::PortWrite(0xE2, c.port_b);
    EquitesDriver::PortWrite(0xE2, 0);  // ignored
    EXPECT_EQ(d()->Get8155().port_b, c.port_b);
    const int before1 = d()->GetDac(0)->GetPendingCount(), before2 = d()->GetDac(1)->GetPendingCount();
    EquitesDriver::WriteHandler(0xC0D0, 0x10);
    EquitesDriver::WriteHandler(0xC0E0, 0x10);
    EXPECT_EQ(d()->GetDac(0)->GetPendingCount() - before1, 2 * c.dac1);
    EXPECT_EQ(d()->GetDac(1)->GetPendingCount() - before2, 2 * c.dac2);
  }
  // Data 64 plays at the top of the range instead of wrapping to the bottom.
  ssDAC* dac = d()->GetDac(0);
  std::vector<int16_t> out(2 * 64);
  void* outputs[1] = {out.data()};
  dac->Render(outputs, 64, 1);
  EquitesDriver::PortWrite(0xE2, 0x01);
  EquitesDriver::WriteHandler(0xC0D0, 64);
  dac->Render(outputs, 64, 1);
  EXPECT_GT(out[2 * 63], 16000);
}

TEST_F(EquitesTest, ChipWritesAndClockSweep) {
  struct Case {
    uint16_t address;
    uint8_t data, reg, seen;
  } cases[] = {{0xC083, 0x25, 3, 0xA5}, {0xC083, 0x00, 3, 0x00}, {0xC093, 0x25, 3, 0x25}, {0xC08C, 0x07, 12, 0x07}};
  for (const Case& c : cases) {
    EquitesDriver::WriteHandler(c.address, c.data);
    EXPECT_EQ(MsmRegister(c.reg), c.seen) << std::hex << c.address;
  }
  EquitesDriver::WriteHandler(0xC0A1, 8);
  EquitesDriver::WriteHandler(0xC0A0, 0x0C);
  EXPECT_EQ(d()->GetPsg()->GetRegister(8), 0x0C);

  EXPECT_EQ(d()->GetMsm()->GetClock(), EquitesDriver::kMsmClock);
  const int t[] = {-128, -98, -43, 42, 97, 127, 77, -13, -83, -128};
  for (int i = 0; i < 10; ++i) {
    d()->OnTimer(1);
    EXPECT_EQ(d()->GetMsm()->GetClock(), uint32_t(1696500 + 120 * t[i])) << i;
  }
  EXPECT_EQ(d()->GetSweepStep(), 1);
  d()->OnTimer(2);  // the pacing timer changes nothing
  EXPECT_EQ(d()->GetSweepStep(), 1);
}

// msm5232_clk sets how often the MSM5232's noise generator steps per output
// frame: outside 1..8 times the board's clock it is brought inside with a
// line in the message log, and the board still renders.
TEST_F(EquitesTest, MsmClockIsBoundedAndSaysSo) {
  struct Case {
    int option;
    uint32_t used;
  } cases[] = {{1755428, EquitesDriver::kMsmClock},
               {0, 1},
               {-5, 1},
               {0x7FFFFFFF, EquitesDriver::kMaxMsmClock}};
  std::vector<std::string> log;
  ssSetMessageLog([&log](const std::string& text) { log.push_back(text); });
  struct Unset {
    ~Unset() { ssSetMessageLog(nullptr); }
  } unset;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    log.clear();
    task().ChangeDriver(nullptr, nullptr);
    Entry("alpha", "equites", "equfix", {{"code", "sound.bin"}}, {{"msm5232_clk", c.option}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(d()->GetMsm()->GetClock(), c.used);
    const bool bounded = c.used != static_cast<uint32_t>(c.option);
    ASSERT_EQ(log.size(), bounded ? 1u : 0u);
    if (bounded) {
      EXPECT_NE(log[0].find("msm5232_clk=" + std::to_string(c.option)), std::string::npos) << log[0];
    }
    EXPECT_EQ(Render(0.1).size(), static_cast<size_t>(0.1 * Rate()));
  }
}

// The TRAP handler logs the main loop's count (register C, cleared at the
// start) and re-arms the timer for 256 + C cycles; the main loop writes a command without the start
// bits every 64 rounds while the timer runs.
std::vector<uint8_t> TimerLogger() {
  boardtest::Image p(0xC000);
  p.emit({0xC3, 0x60, 0x00});
  p.at(0x24).emit({0xF5, 0xE5, 0x2A, 0xF0, 0xE0, 0x7D, 0xFE, 0x80, 0xD2, 0x34, 0x00, 0x71, 0x23, 0x22, 0xF0, 0xE0});
  p.emit({0x79, 0xD3, 0xE4, 0x3E, 0x01, 0xD3, 0xE5, 0x3E, 0xC0, 0xD3, 0xE0, 0x32, 0xF8, 0xC0, 0xE1, 0xF1, 0xC9});
  p.at(0x60).emit({0x31, 0xE0, 0xE0, 0x21, 0x00, 0xE0, 0x22, 0xF0, 0xE0, 0x01, 0x00, 0x00});
  p.emit({0x3E, 0x40, 0xD3, 0xE4, 0x3E, 0x01, 0xD3, 0xE5, 0x3E, 0xC0, 0xD3, 0xE0});
  p.emit({0x03, 0x79, 0xE6, 0x3F, 0xC2, 0x83, 0x00, 0x3E, 0x02, 0xD3, 0xE0, 0xC3, 0x78, 0x00});
  return p.bytes;
}

struct EquitesSliceTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_alpha); }
  // The log the program leaves after `cycles` cycles run in Updates of the
  // lengths `next` gives.
  template <typename Next>
  std::vector<uint8_t> Log(int cycles, Next next) {
    EquitesDriver* d = OpenTitle<EquitesDriver>("alpha", "equites", "equlog", {{"sound.bin", TimerLogger()}},
                                                {{"code", "sound.bin"}});
    if (!d) return {};
    for (int done = 0; done < cycles;) {
      const int n = next();
      d->Update((n + 0.5) / EquitesDriver::kCpuClock, Rate());
      done += n;
    }
    const int end = cpumem_read8(0xE0F0);
    std::vector<uint8_t> log;
    for (int a = 0; a < end; ++a) log.push_back(cpumem_read8(uint16_t(0xE000 + a)));
    return log;
  }
};

// Updates of one cycle run one instruction each, as the timer counts; long
// Updates of any length must give every TRAP at the same instruction.
TEST_F(EquitesSliceTest, LongSlicesRaiseEveryTrapWhereSingleInstructionsDo) {
  const std::vector<uint8_t> single = Log(120000, [] { return 1; });
  uint32_t seed = 5;
  const std::vector<uint8_t> sliced = Log(120000, [&seed] {
    seed = seed * 1103515245u + 12345u;
    return 1 + int((seed >> 16) % 3000);
  });
  ASSERT_GE(single.size(), 100u);
  // Where counting each instruction's T-states, the OUT that arms the timer
  // among them, puts the first TRAPs.
  const std::vector<uint8_t> first = {32, 39, 45, 52, 59, 66, 73, 80, 88, 96, 104, 113, 121, 130, 139, 148};
  EXPECT_EQ(std::vector<uint8_t>(single.begin(), single.begin() + 16), first);
  ASSERT_GE(sliced.size(), 100u);
  const size_t n = std::min(single.size(), sliced.size());
  EXPECT_EQ(std::vector<uint8_t>(single.begin(), single.begin() + long(n)),
            std::vector<uint8_t>(sliced.begin(), sliced.begin() + long(n)));
}

}  // namespace
