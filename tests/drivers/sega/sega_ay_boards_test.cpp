// The AY-3-8910 boards of "119" and Calorie Kun: a Z80 on I/O ports taking
// the code from port 4 (119) or from a latch read once at 0xC000 (Calorie).
#include <gtest/gtest.h>

#include <mutex>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/sega/sega_119_driver.h"
#include "drivers/sega/sega_calorie_driver.h"
#include "drivers/sega/sega_family.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/dac.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/ay_boards_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using ayboardstest::Program119;
using ayboardstest::ProgramCalorie;
using ayboardstest::ToneHz;
using ayboardstest::kToneCode;
using ayboardstest::kTonePeriod;

struct AyBoardTest : boardtest::BoardTest {
  template <typename D>
  D* Open(const std::string& subtype, const std::vector<uint8_t>& program) {
    SetUpBoard(&ssRegisterFamily_sega);
    return OpenTitle<D>("sega", subtype, "board", {{"sound.bin", program}}, {{"code", "sound.bin"}});
  }
};

int NmiCount(const Sega119Driver* d) { return d->GetRam()[0x8020] | d->GetRam()[0x8021] << 8; }

// Bit 6 of port 2 or 4 gates the 0.256 ms NMI; Play leaves the gate alone.
TEST_F(AyBoardTest, Sega119PortsGateTheNmi) {
  Sega119Driver* d = Open<Sega119Driver>("119", Program119());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->IsNmiEnabled());
  Render(0.1);
  EXPECT_NEAR(NmiCount(d), 0.1 / Sega119Driver::kNmiPeriod, 20);
  Sega119Driver::PortWrite(0x02, 0xBF);
  int count = NmiCount(d);
  Render(0.05);
  EXPECT_EQ(NmiCount(d), count);
  ASSERT_TRUE(d->Play(0x45));
  EXPECT_FALSE(d->IsNmiEnabled());
  Render(0.05);
  EXPECT_EQ(NmiCount(d), count);
  Sega119Driver::PortWrite(0x04, 0x40);
  EXPECT_TRUE(d->IsNmiEnabled());
  Render(0.05);
  EXPECT_GT(NmiCount(d), count + 150);
}

// The code reaches the program in port 4 under a held interrupt, within
// Play's own run; a Z80 write to port 4 replaces it.
TEST_F(AyBoardTest, Sega119PlayLeavesTheCodeInPort4) {
  Sega119Driver* d = Open<Sega119Driver>("119", Program119());
  ASSERT_NE(d, nullptr);
  const uint64_t before = d->GetCpu().ElapsedCycles();
  ASSERT_TRUE(d->Play(0x133));
  EXPECT_GE(d->GetCpu().ElapsedCycles() - before, uint64_t{Sega119Driver::kRunCycles});
  EXPECT_EQ(d->GetRam()[0x8010], 0x33);
  EXPECT_EQ(Sega119Driver::PortRead(0x04), 0x33);
  Sega119Driver::PortWrite(0x04, 0x07);
  EXPECT_EQ(Sega119Driver::PortRead(0x04), 0x07);
  EXPECT_FALSE(d->IsNmiEnabled());
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(Sega119Driver::PortRead(0x04), 0x00);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "119");
}

// Port 1 selects the AY register and port 0 writes it; port 3 feeds the DAC.
TEST_F(AyBoardTest, Sega119ChipPorts) {
  Sega119Driver* d = Open<Sega119Driver>("119", Program119());
  ASSERT_NE(d, nullptr);
  Sega119Driver::PortWrite(0x01, 0x07);
  Sega119Driver::PortWrite(0x00, 0x2D);
  EXPECT_EQ(d->GetPsg()->GetRegister(7), 0x2D);
  const int pending = d->GetDac()->GetPendingCount();
  Sega119Driver::PortWrite(0x03, 0xC0);
  EXPECT_EQ(d->GetDac()->GetPendingCount(), pending + 1);
  EXPECT_TRUE(InMixer(d->GetPsg()));
  EXPECT_TRUE(InMixer(d->GetDac()));
}

TEST_F(AyBoardTest, Sega119NoArchiveReportsTheList) {
  SetUpBoard(&ssRegisterFamily_sega);
  Entry("sega", "119", "nothere", {{"code", "sound.bin"}});
  EXPECT_FALSE(Start());
  ASSERT_NE(task().GetDriver(), nullptr);
  EXPECT_EQ(task().GetDriver()->GetErrorKind(), 3);
  const std::string text = task().GetDriver()->GetErrorText();
  EXPECT_EQ(text.rfind("Archive open error: ", 0), 0u) << text;
  EXPECT_NE(text.find("nothere"), std::string::npos) << text;
}

// The latch is read once: the code, then 0; the read releases line 0, which
// the acknowledge leaves alone.
TEST_F(AyBoardTest, CalorieLatchReadsOnceAndReleasesTheLine) {
  CalorieDriver* d = Open<CalorieDriver>("calorie", {0xF3, 0x18, 0xFE});
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x1C5));
  d->OnTimer(CalorieDriver::kTickTimerId);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(CalorieDriver::AcknowledgeIrq(0), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(CalorieDriver::LatchRead(0xC000), 0xC5);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(CalorieDriver::LatchRead(0xC000), 0x00);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA CALORIE");
}

// The 64 Hz interrupt runs the routine once per tick; the code keys the tone
// on AY #1 at 1.5 MHz; ports 0x10/0x11 reach AY #2 and read it back.
TEST_F(AyBoardTest, CalorieTimerToneAndPorts) {
  CalorieDriver* d = Open<CalorieDriver>("calorie", ProgramCalorie());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(kToneCode));
  const std::vector<double> tone = Render(0.5);
  EXPECT_NEAR(d->GetRam()[0x11], 32, 2);
  EXPECT_EQ(d->GetRam()[0x10], 0x00);  // the code was read once
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 8192, 50.0, 0.0), ToneHz(CalorieDriver::kPsgClock), 6.0);
  CalorieDriver::PortWrite(0x10, 0x07);
  CalorieDriver::PortWrite(0x11, 0x2D);
  EXPECT_EQ(d->GetPsg(1)->GetRegister(7), 0x2D);
  EXPECT_EQ(CalorieDriver::PortRead(0x11), 0x2D);
  CalorieDriver::PortWrite(0x40, 0x99);
  EXPECT_EQ(CalorieDriver::PortRead(0x40), 0x99);
}

// Stop plays 22 under the lock, which the sound task holds around Update:
// called from another thread while it renders, neither side waits for ever.
TEST_F(AyBoardTest, CalorieStopFromAnotherThreadWhileRendering) {
  CalorieDriver* d = Open<CalorieDriver>("calorie", ProgramCalorie());
  ASSERT_NE(d, nullptr);
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    for (int i = 0; i < 200; ++i) {
      std::lock_guard<plat::CriticalSection> mixing(task().GetMixingLock());  // as the keys and the server do
      d->StopLocked();
    }
    done = true;
  });
  Render(0.3);
  stopper.join();
  EXPECT_TRUE(done);
}

}  // namespace
