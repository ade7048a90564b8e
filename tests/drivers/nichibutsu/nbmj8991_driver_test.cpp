#include <gtest/gtest.h>

#include <vector>

#include "drivers/nichibutsu/nbmj8991_driver.h"
#include "drivers/nichibutsu/nichibutsu_family.h"
#include "sound/chips/dac.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"

namespace {

using boardtest::Image;

// 128 KB of a pattern whose every 32 KB page differs, with DI / JR $ at 0.
std::vector<uint8_t> PagedProgram() {
  std::vector<uint8_t> p = boardtest::Pattern(Nbmj8991Driver::kProgramSize, 0x31);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(p[i] + (i >> 15) * 0x40);
  p[0] = 0xF3;
  p[1] = 0x18;
  p[2] = 0xFE;
  return p;
}

struct TripleWarsTest : boardtest::BoardTest {
  std::vector<uint8_t> program = PagedProgram();
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_nichibutsu);
    ASSERT_TRUE(StartTitle("nichibutsu", "triplew1", "triplew1", {{"sound.bin", program}}, {{"code", "sound.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  Nbmj8991Driver* d() { return driver<Nbmj8991Driver>(); }
  // Whether the window at 0x8000 shows program page `page`.
  bool Shows(int page) {
    for (int i = 0; i < Nbmj8991Driver::kPageSize; i += 0x1001)
      if (d()->GetMemory()[0x8000 + i] != program[page * Nbmj8991Driver::kPageSize + i]) return false;
    return d()->GetMemory()[0xFFFF] == program[page * Nbmj8991Driver::kPageSize + 0x7FFF];
  }
};

// Port 0 reads the code's low byte; a page write picks page (data + 1) & 3
// and clears the latch unless bit 7 is set; Stop latches 62.
TEST_F(TripleWarsTest, LatchAndPages) {
  EXPECT_TRUE(Shows(1));
  ASSERT_TRUE(d()->Play(0x123));
  EXPECT_EQ(Nbmj8991Driver::PortRead(0x0100), 0x23);
  Nbmj8991Driver::PortWrite(4, 0x83);
  EXPECT_TRUE(Shows(0));
  EXPECT_EQ(Nbmj8991Driver::PortRead(0), 0x23);
  Nbmj8991Driver::PortWrite(4, 0x81);
  EXPECT_TRUE(Shows(2));
  Nbmj8991Driver::PortWrite(4, 0x02);
  EXPECT_TRUE(Shows(3));
  EXPECT_EQ(Nbmj8991Driver::PortRead(0), 0);
  ASSERT_TRUE(d()->Play(0x45));
  Nbmj8991Driver::PortWrite(4, 0x03);
  EXPECT_TRUE(Shows(0));
  EXPECT_EQ(Nbmj8991Driver::PortRead(0), 0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(Nbmj8991Driver::PortRead(0), Nbmj8991Driver::kDefaultStop);
}

// The timer holds line 0 through the acknowledge until port 6 is written.
TEST_F(TripleWarsTest, TimerHoldsTheLineUntilPort6) {
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d()->OnTimer(Nbmj8991Driver::kIrqTimerId);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(Nbmj8991Driver::Acknowledge(0), 0xFF);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  Nbmj8991Driver::PortWrite(6, 0);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

// Unwritten ports and RAM read 0xFF; plain ports read back, the chip,
// page and interrupt ports are not kept; 0/2 feed the DACs, 0x80/0x81 the
// YM3812.
TEST_F(TripleWarsTest, PortsAndUnwrittenMemory) {
  EXPECT_EQ(d()->GetMemory()[Nbmj8991Driver::kRamStart], 0xFF);
  EXPECT_EQ(d()->GetMemory()[0x7FFF], 0xFF);
  EXPECT_EQ(Nbmj8991Driver::PortRead(0x40), 0xFF);
  Nbmj8991Driver::PortWrite(0x40, 0x5A);
  EXPECT_EQ(Nbmj8991Driver::PortRead(0x40), 0x5A);
  const uint8_t dac0 = d()->GetDac(0)->GetPendingCount();
  const uint8_t dac1 = d()->GetDac(1)->GetPendingCount();
  Nbmj8991Driver::PortWrite(0, 0x90);
  EXPECT_EQ(d()->GetDac(0)->GetPendingCount(), dac0 + 1);
  Nbmj8991Driver::PortWrite(2, 0x70);
  EXPECT_EQ(d()->GetDac(1)->GetPendingCount(), dac1 + 1);
  Nbmj8991Driver::PortWrite(0x80, 0x20);
  Nbmj8991Driver::PortWrite(0x81, 0x21);
  EXPECT_EQ(d()->GetOpl()->GetRegister(0x20), 0x21);
  Nbmj8991Driver::PortWrite(6, 0x11);
  for (int port : {2, 4, 6, 0x80, 0x81}) EXPECT_EQ(Nbmj8991Driver::PortRead(port), 0xFF) << port;
  EXPECT_TRUE(InMixer(d()->GetOpl()));
  EXPECT_TRUE(InMixer(d()->GetDac(1)));
}

}  // namespace
