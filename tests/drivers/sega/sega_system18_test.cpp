/*
 * Checks the System 18 driver: a Z80 with two YM3438, an RF5C68 and a banked window onto one image
 * that holds the program and the samples. Some tests call the static port and memory handlers
 * directly and compare chip registers, wave memory or the window's bytes. Others play a code,
 * render audio and read counters that the test program keeps in RAM, which shows how often its NMI
 * and timer handlers ran. The handlers act on the open board, so Open comes first in each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/base/driver_info.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_system18_driver.h"
#include "sound/chips/rf5c68.h"
#include "sound/fm/ym2612.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/system18_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using system18test::Members;
using system18test::PcmWrites;
using system18test::Program;
using system18test::ToneHz;
using system18test::ToneWrites;
using system18test::WaveRoutine;
using system18test::kRoms;
using system18test::kTimerAHz;
using system18test::kTimerCode;
using system18test::kToneCode;
using system18test::kWaveCode;
using system18test::kWaveHz;

struct System18Test : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_sega);
    MakeArchive("s18fix", Members());
  }
  // Closes the board that is open before starting the next, so a loop can reopen it with other
  // options.
  void Open(std::vector<std::pair<std::string, int>> options = {}) {
    task().OpenDriver(nullptr);
    Entry("sega", "system18", "s18fix", kRoms, options);
    ASSERT_TRUE(Start());
    ASSERT_NE(d(), nullptr);
  }
  System18Driver* d() { return driver<System18Driver>(); }
  // Reads a little-endian 16-bit counter that the test program keeps in RAM: NMIs at 0x100, timer
  // interrupts at 0x102.
  uint16_t Count(int at) { return static_cast<uint16_t>(d()->GetRam()[at] | d()->GetRam()[at + 1] << 8); }
  uint16_t NmiCount() { return Count(0x100); }
};

TEST_F(System18Test, ImageAreaFollowsPcmSize) {
  struct Case {
    int pcm_size;
    size_t area;
    bool pcm_read;
  };
  // The samples follow a fixed 0x80000 bytes of program area, so a pcm_size of 0 leaves just that.
  for (const Case& c : {Case{System18Driver::kDefaultPcmSize, 0x280000, true}, Case{0, 0x80000, false}}) {
    SCOPED_TRACE(c.pcm_size);
    Open({{"pcm_size", c.pcm_size}});
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SEGA SYSTEM18");
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(0), "YM3438 x2");
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), "RF5C68");
    const std::vector<uint8_t>& image = d()->GetImage();
    ASSERT_EQ(image.size(), c.area);
    // 0x0066 is the Z80's NMI entry and 0xF5 is PUSH AF, so the program was loaded at the image's
    // start.
    EXPECT_EQ(image[0x0066], 0xF5);
    if (c.pcm_read) {
      const std::vector<uint8_t> pcm = boardtest::Pattern(0x4000, 7);
      EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), image.begin() + 0x80000));
    }
    // Both chips are set up with register 0x29 = 0x83.
    EXPECT_EQ(d()->GetOpn(0)->GetRegister(0x29), 0x83);
    EXPECT_EQ(d()->GetOpn(1)->GetRegister(0x29), 0x83);
  }
}

TEST_F(System18Test, OnlyTheFirstPortOfEachChipReadsItsStatus) {
  Open();
  for (uint8_t base : {uint8_t(0x80), uint8_t(0x90)}) {
    SCOPED_TRACE(int(base));
    for (uint8_t p = 1; p < 4; ++p) System18Driver::PortWrite(base + p, uint8_t(0x50 + p));
    for (uint8_t p = 1; p < 4; ++p) EXPECT_EQ(System18Driver::PortRead(base + p), 0x50 + p);
    // The mask drops bit 7 (busy) and bits 0-1 (timer flags), which may be set at any moment.
    EXPECT_EQ(System18Driver::PortRead(base) & 0x7C, 0);  // status: busy and timer flags only
  }
  // The data ports reach their own chip.
  System18Driver::PortWrite(0x90, 0xB4);
  System18Driver::PortWrite(0x91, 0xC0);
  EXPECT_EQ(d()->GetOpn(1)->GetRegister(0xB4), 0xC0);
  EXPECT_EQ(d()->GetOpn(0)->GetRegister(0xB4), 0x00);
  // Other ports only store.
  System18Driver::PortWrite(0x1234, 0x5A);
  EXPECT_EQ(System18Driver::PortRead(0x34), 0x5A);
}

TEST_F(System18Test, BankWindowMovesAndStopsAtTheAreaEnd) {
  Open({{"pcm_size", 0x3000}});  // area 0x83000 bytes
  const std::vector<uint8_t>& image = d()->GetImage();
  // Before any bank write the window shows the image at 0xA000, the Z80's own address for it.
  EXPECT_EQ(d()->GetBankWindow(), image.data() + 0xA000);
  // A bank is 0x2000 bytes, so 0x40 starts at 0x80000, the first sample byte.
  System18Driver::PortWrite(0xA0, 0x40);
  EXPECT_EQ(d()->GetPort(0xA0), 0x40);
  EXPECT_EQ(d()->GetBankWindow(), image.data() + 0x80000);
  // Bank 0x41 covers 0x82000-0x83FFF: the last 4 KB of the area, then zeros.
  System18Driver::PortWrite(0xA0, 0x41);
  const uint8_t* w = d()->GetBankWindow();
  EXPECT_TRUE(std::equal(w, w + 0x1000, image.begin() + 0x82000));
  EXPECT_EQ(std::count(w + 0x1000, w + 0x2000, 0), 0x1000);
  System18Driver::PortWrite(0xA0, 0xFF);  // wholly past the area
  // Fetched again because a bank write can change the pointer.
  w = d()->GetBankWindow();
  EXPECT_EQ(std::count(w, w + 0x2000, 0), 0x2000);
}

TEST_F(System18Test, PcmRegistersStopAtC008AndTheWindowReachesWaveMemory) {
  Open();
  ssRF5C68* pcm = d()->GetPcm();
  System18Driver::PcmRegisterWrite(0xC007, 0x83);  // bank mode, bank 3
  // The window starts at 0xD000 and a bank is 0x1000 bytes: offset 0x123 in bank 3 is wave address
  // 0x3123.
  System18Driver::WaveWrite(0xD123, 0x9C);
  EXPECT_EQ(pcm->GetWaveRam()[0x3123], 0x9C);
  EXPECT_EQ(System18Driver::WaveRead(0xD123), 0x9Cu);
  uint8_t before[ssRF5C68::kMirrorSize], after[ssRF5C68::kMirrorSize];
  pcm->DumpRegisters(before, sizeof before, 0);
  for (uint32_t a = 0xC009; a <= 0xC00F; ++a) System18Driver::PcmRegisterWrite(a, 0x00);
  pcm->DumpRegisters(after, sizeof after, 0);
  EXPECT_TRUE(std::equal(before, before + sizeof before, after));
  // Bit 0 is clear, and a clear bit turns its channel on. Voice 0 playing shows that 0xC008 still
  // reaches the chip, while the addresses after it do not.
  System18Driver::PcmRegisterWrite(0xC008, 0xFE);  // channel-off bits
  EXPECT_TRUE(pcm->GetVoice(0).playing);
}

TEST_F(System18Test, InterruptHoldsUntilTheChipReleasesIt) {
  Open();
  // Codes 1 and 2 assert the line and 3 clears it. The acknowledge in between must not clear it,
  // since the chip holds the line until its flag is reset.
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(System18Driver::AcknowledgeIrq(0), 0xFF);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(3);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d()->OnTimer(2);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(4);  // not one of the chip's
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
}

TEST_F(System18Test, FirstChipsTimerInterruptsOncePerPeriod) {
  Open();
  Render(0.01);
  d()->Play(kTimerCode);
  Render(0.5);
  // Only the growth over the next second counts, which leaves out the start-up and the first
  // interrupts. If the line stayed asserted, the handler would run again at once and the count
  // would far exceed the timer's rate.
  const uint16_t before = Count(0x102);
  EXPECT_GT(before, 100);
  Render(1.0);
  // The handler's flag reset releases the line: one interrupt per period.
  EXPECT_NEAR(Count(0x102) - before, kTimerAHz, 3.0);
}

TEST_F(System18Test, PlayPutsTheCodeAtC0AndStopSilences) {
  Open({{"stop", 0}});
  Render(0.01);
  const uint64_t cycles = d()->GetCpu().ElapsedCycles();
  // Only the low byte of the code, 0x10, reaches the port.
  ASSERT_TRUE(d()->Play(0x110));
  EXPECT_EQ(d()->GetPort(0xC0), kToneCode);
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), cycles);  // no cycles run by Play
  const std::vector<double> tone = Render(0.5);
  EXPECT_EQ(NmiCount(), 1);
  // 0xF0 keys on all four operators of the first channel.
  EXPECT_EQ(d()->GetOpn(0)->GetRegister(0x28), 0xF0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 200.0), ToneHz(), 4.0);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetPort(0xC0), 0);
  const std::vector<double> after = Render(1.0);
  // The stop code reaches the program by an NMI of its own, the second after the one from Play.
  EXPECT_EQ(NmiCount(), 2);
  EXPECT_LT(boardtest::TailPeak(after), 2.0);
}

}  // namespace
