/*
 * Plays made-up sound programs through the Psikyo driver and checks the code latch, the paged ROM
 * window, the RAM, the port shadows and the chip timers of its three boards. Open builds an
 * archive, starts it through the sound task and returns the driver; Play or Stop then latches a
 * code, which the Z80 program handles while Render runs. The port and cpumem functions take no
 * driver argument, so a test has to open its board before it calls them.
 */
#include "drivers/psikyo/psikyo_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/psikyo/psikyo_family.h"
#include "sound/fm/ym2610.h"
#include "sound/fm/ymf278b.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/psikyo/psikyo_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Rom;

struct PsikyoTest : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_psikyo); }
  // Drops the running task first, so one test can open several boards in turn. A failed start
  // gives null, which callers must check.
  PsikyoDriver* Open(const std::string& type, const std::vector<uint8_t>& program, int32_t offset = 0) {
    ssSoundTask::DestroyInstance();
    MakeArchive("psikfix", {{"snd.bin", program}, {"pcm.bin", boardtest::Pattern(0x1000, 9)}});
    const char* samples = type == "s1945" ? "pcm" : "adpcma";
    // The samples start at 0x100, so the bytes below them show what the driver fills an unloaded
    // part of the region with.
    Entry("psikyo", type, "psikfix", {{"code", "snd.bin", offset}, {samples, "pcm.bin", 0x100}});
    if (!Start()) return nullptr;
    return driver<PsikyoDriver>();
  }
};

TEST_F(PsikyoTest, CodeLatchedAtPort08KeysTheToneAndStopLatchesOne) {
  PsikyoDriver* d = Open("gunbird", psikyotest::GunbirdProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "GUN BIRD");
  ASSERT_NE(d->GetOpnb(), nullptr);
  EXPECT_EQ(d->GetOpl4(), nullptr);
  EXPECT_EQ(d->GetAdpcmA()[0xFF], 0x80);
  EXPECT_EQ(d->GetAdpcmA()[0x100], boardtest::Pattern(0x1000, 9)[0]);
  Render(0.05);
  // An NMI before the first code would upset the counts of 1 and 2 expected below.
  EXPECT_EQ(cpumem_read8(psikyotest::kNmiCount), 0);

  // Only the low byte reaches the latch: 0x123 arrives as 0x23, the code that keys the tone.
  ASSERT_TRUE(d->Play(0x123));
  Render(0.2);
  EXPECT_EQ(cpumem_read8(psikyotest::kCodeByte), 0x23);
  EXPECT_EQ(cpumem_read8(psikyotest::kNmiCount), 1);
  const std::vector<double> tone = Render(0.5);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  const double hz = neogeotest::FmHz();
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0), hz, hz * 0.01);

  // Stop latches 0x01, which the port shows at once; the byte in RAM changes only after the NMI
  // handler has run, hence the Render before reading it.
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(PsikyoDriver::PortRead(0x08), 0x01);
  Render(0.2);
  EXPECT_EQ(cpumem_read8(psikyotest::kCodeByte), 0x01);
  EXPECT_EQ(cpumem_read8(psikyotest::kNmiCount), 2);
  // This stretch is thrown away so that the note's release is over before the level is measured.
  Render(0.1);
  EXPECT_LT(sigtest::AcRms(Render(0.1)), sigtest::AcRms(tone) * 0.01);
}

TEST_F(PsikyoTest, PageWindowsFollowTheBankPorts) {
  const std::vector<uint8_t> code = boardtest::Pattern(0x20000, 3);
  struct Case {
    const char* type;
    uint8_t port, value;
    int page;
    uint16_t window;
  } cases[] = {
      {"sengoku", 0x04, 0x06, 2, 0x8000},  // data AND 3
      {"sengoku", 0x04, 0x03, 3, 0x8000},
      {"gunbird", 0x00, 0x30, 3, 0x8200},  // the high nibble; the low one is ignored
      {"gunbird", 0x00, 0x2F, 2, 0x8200},
      {"s1945", 0x00, 0x30, 3, 0x8200},
      {"s1945", 0x00, 0x0F, 0, 0x8200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value));
    PsikyoDriver* d = Open(c.type, code, 0x40);  // the item lands at its offset
    ASSERT_NE(d, nullptr);
    // Page 1 is in the window before any bank write, so the first read comes from 0x8000 onwards
    // in the region.
    EXPECT_EQ(d->GetPage(), 1);
    EXPECT_EQ(cpumem_read8(c.window), code[0x8000 + c.window - 0x8000 - 0x40]);
    PsikyoDriver::PortWrite(c.port, c.value);
    EXPECT_EQ(d->GetPage(), c.page);
    // Value 0x30 on Gun Bird selects page 3: window 0x8200 is then 3 * 0x8000 + 0x200 = 0x18200 in
    // the region, and byte 0x181C0 of the file, because the item was loaded at 0x40.
    const uint32_t at = c.page * 0x8000 + (c.window - 0x8000);
    EXPECT_EQ(cpumem_read8(c.window), code[at - 0x40]);
    EXPECT_EQ(cpumem_read8(0xFFFF), code[c.page * 0x8000 + 0x7FFF - 0x40]);
  }
}

TEST_F(PsikyoTest, RamAndPortShadows) {
  PsikyoDriver* d = Open("sengoku", boardtest::Pattern(0x20000, 1));
  ASSERT_NE(d, nullptr);
  // Sengoku's RAM sits below the window, Gun Bird's above it.
  cpumem_write8(0x7800, 0x5A);
  EXPECT_EQ(cpumem_read8(0x7800), 0x5A);
  // One byte below the RAM a write must be lost. The check relies on the ROM pattern holding
  // something other than 0x11 there.
  cpumem_write8(0x77FF, 0x11);
  EXPECT_NE(cpumem_read8(0x77FF), 0x11);
  // A port no chip reads gives back the last byte written to it.
  PsikyoDriver::PortWrite(0x08, 0x77);
  EXPECT_EQ(PsikyoDriver::PortRead(0x08), 0x00);  // the latch, not the shadow
  PsikyoDriver::PortWrite(0x30, 0x77);
  EXPECT_EQ(PsikyoDriver::PortRead(0x30), 0x77);
  ASSERT_TRUE(d->Play(0x2C5));
  EXPECT_EQ(PsikyoDriver::PortRead(0x08), 0xC5);
  EXPECT_EQ(PsikyoDriver::PortRead(0x0308), 0xC5);  // only the low eight bits count

  PsikyoDriver* g = Open("gunbird", boardtest::Pattern(0x20000, 1));
  ASSERT_NE(g, nullptr);
  cpumem_write8(0x81FF, 0x5A);
  EXPECT_EQ(cpumem_read8(0x81FF), 0x5A);
}

TEST_F(PsikyoTest, S1945TimerFeedsTheOpl4ThenRaisesLineZero) {
  PsikyoDriver* d = Open("s1945", boardtest::Pattern(0x20000, 1));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "S1945");
  ASSERT_NE(d->GetOpl4(), nullptr);
  EXPECT_EQ(d->GetOpnb(), nullptr);
  EXPECT_TRUE(InMixer(d->GetOpl4()));
  EXPECT_EQ(d->GetPcm()[0x100], boardtest::Pattern(0x1000, 9)[0]);
  EXPECT_EQ(d->GetPcm()[0x400000 - 1], 0x80);
  EXPECT_EQ(d->GetOpl4()->GetVolume(0, 0), PsikyoDriver::kOpl4Level);
  // Timer 1 started with its flag unmasked: the expiry sets it.
  PsikyoDriver::PortWrite(0x08, 0x04);
  PsikyoDriver::PortWrite(0x09, 0x01);
  // Port 08h takes the register number and 09h its data, while a read of 08h gives the chip's
  // status, with timer 1's flag in bit 6.
  EXPECT_EQ(PsikyoDriver::PortRead(0x08) & 0x40, 0);
  d->OnTimer(1);
  EXPECT_NE(PsikyoDriver::PortRead(0x08) & 0x40, 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(3);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // Line 0 rises on a timer B expiry too, whether or not the chip flags it.
  d->OnTimer(2);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d->OnTimer(7);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  // The code port moves to 10h on this board.
  ASSERT_TRUE(d->Play(0x45));
  EXPECT_EQ(PsikyoDriver::PortRead(0x10), 0x45);
}

// Both starts must fail, and for the archive that was never made the error text has to name it.
TEST_F(PsikyoTest, UnknownSubtypeOrMissingArchive) {
  Entry("psikyo", "s1946", "psikfix", {});
  EXPECT_FALSE(Start());
  ssSoundTask::DestroyInstance();
  Entry("psikyo", "gunbird", "nowhere", {{"code", "snd.bin"}});
  EXPECT_FALSE(Start());
  EXPECT_NE(task().GetDriverErrorText().find("nowhere"), std::string::npos) << task().GetDriverErrorText();
}

}  // namespace
