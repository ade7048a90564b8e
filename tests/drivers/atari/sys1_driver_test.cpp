/*
 * Runs the System 1, System 2 and Gauntlet sound boards on a program that only idles, while the
 * tests play the program's part by reading and writing bus addresses. The code latch, the status
 * bits and the strobe that passes a byte to the speech chip differ from board to board, so these
 * are tested for each one. Whether a speech byte was sent is seen from the chip turning busy once
 * enough are queued. The S98 test follows a log from start to stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "cpu/env/cpumem.h"
#include "drivers/atari/atari_family.h"
#include "drivers/atari/sys1_driver.h"
#include "drivers/base/driver_info.h"
#include "sound/chips/pokey.h"
#include "sound/chips/tms5220.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/atari/m6502_program.h"
#include "tests/drivers/board_fixture.h"

namespace {

// Reset at 4000h idles with interrupts off; NMI and IRQ return at once.
std::vector<uint8_t> IdleProgram() {
  // Both interrupts share the RTI at 4100h, and CLI is left out. The program never reads the code
  // latch, so a code waits there until a test reads it.
  boardtest::Image p = m6502test::Program(0x4000, 0x4100, 0x4100, false);
  p.at(0x4100).emit({0x40});
  return p.bytes;
}

struct Sys1Test : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_atari);
    MakeArchive("sys1fix", {{"code.bin", IdleProgram()}});
  }
  bool StartAs(const char* type) {
    ssSoundTask::DestroyInstance();
    Entry("atari", type, "sys1fix", {{"code", "code.bin", 0}});
    return Start();
  }
  AtariSys1Driver* d() { return driver<AtariSys1Driver>(); }
  // Sends speak-external and then `n` data bytes through `send`; true when
  // the chip is busy afterwards (its FIFO holds 15 bytes or more).
  template <typename Send>
  bool SpeechTook(int n, Send send) {
    // The command byte counts as well: n = 16 makes 17 writes, past the 15 that turn the chip
    // busy.
    send(0x60);
    for (int i = 0; i < n; ++i) send(0x00);
    return !d()->GetTms()->IsReady();
  }
};

TEST_F(Sys1Test, System1PortBStrobesPortAIntoTheSpeechChipOnARisingBit0) {
  ASSERT_TRUE(StartAs("system1"));
  AtariSys1Driver::BusWrite(0x1002, 0x03);  // direction B
  AtariSys1Driver::BusWrite(0x1003, 0xFF);  // direction A
  int sent = 0;
  auto send = [&](uint8_t byte) {
    AtariSys1Driver::BusWrite(0x1001, byte);
    // Port A already holds the byte. Bit 0 has to go low first, or the following 01h would be no
    // rising edge.
    AtariSys1Driver::BusWrite(0x1000, 0x00);
    AtariSys1Driver::BusWrite(0x1000, 0x01);
    AtariSys1Driver::BusWrite(0x1000, 0x01);  // no second edge
    ++sent;
  };
  EXPECT_TRUE(SpeechTook(16, send));
  // Port 1 is port B, which last took 01h; port A last took 00h.
  EXPECT_EQ(d()->GetPort(1), 0x01);
  // Bit 2 of register 0 tells the busy chip; direction bits mask the port.
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1000) & 0x07, 0x05);
  // With the direction bits cleared the low two bits read 0, although port B was left at 01h.
  AtariSys1Driver::BusWrite(0x1002, 0x00);
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1000) & 0x03, 0x00);
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1002), 0x00u);
  AtariSys1Driver::BusWrite(0x1007, 0x5A);
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1007), 0x5Au);
}

TEST_F(Sys1Test, System1LatchReadClearsTheFullBit) {
  ASSERT_TRUE(StartAs("system1"));
  ASSERT_TRUE(d()->Play(5));
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1820) & 0x08, 0x08u);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), 1);
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1810), 5u);
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1820) & 0x08, 0x00u);
  EXPECT_EQ(d()->GetCpu().GetLine(CPU_INPUT_LINE_NMI), 0);
  EXPECT_EQ(d()->GetTimer(), nullptr);  // the YM2151's timers drive the IRQ
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetCpu().GetLine(0), 1);
  d()->OnTimer(3);
  EXPECT_EQ(d()->GetCpu().GetLine(0), 0);
}

TEST_F(Sys1Test, System2StrobeSendsOnceUntilRearmed) {
  ASSERT_TRUE(StartAs("system2"));
  ssTMS5220* tms = d()->GetTms();
  // 1873h arms, 1872h sends; the strobe starts armed.
  AtariSys1Driver::BusWrite(0x1870, 0x60);
  AtariSys1Driver::BusWrite(0x1872, 0);
  for (int i = 0; i < 13; ++i) {
    AtariSys1Driver::BusWrite(0x1870, 0x00);
    AtariSys1Driver::BusWrite(0x1873, 0);
    AtariSys1Driver::BusWrite(0x1872, 0);
  }
  EXPECT_TRUE(tms->IsReady());  // 14 bytes queued; busy from 15 on
  // A byte sent here would be the fifteenth and turn the chip busy; the rearmed strobe below does
  // just that.
  AtariSys1Driver::BusWrite(0x1872, 0);   // not rearmed: nothing sent
  EXPECT_TRUE(tms->IsReady());
  AtariSys1Driver::BusWrite(0x1873, 0);
  AtariSys1Driver::BusWrite(0x1872, 0);
  EXPECT_FALSE(tms->IsReady());
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1840) & 0x04, 0x04u);

  ASSERT_TRUE(d()->Play(0x21));
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1840) & 0x01, 0x01u);
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1860), 0x21u);
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1840) & 0x01, 0x00u);
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1811), 0xFFu);
  AtariSys1Driver::BusWrite(0x1234, 0x77);  // RAM through the handlers
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1234), 0x77u);
  EXPECT_EQ(d()->GetPokey(0)->GetOutputFormat(0), SS_OUTPUT_MONO32_LEFT);
  EXPECT_EQ(d()->GetPokey(1)->GetOutputFormat(0), SS_OUTPUT_MONO32_RIGHT);
  // The board timer raises the IRQ (the YM2151's timers report no id here).
  EXPECT_NEAR(d()->GetTimer()->period, 0.004005, 1e-12);
  d()->OnTimer(AtariSys1Driver::kTimerId);
  EXPECT_EQ(d()->GetCpu().GetLine(0), 1);
  AtariSys1Driver::BusWrite(0x1878, 0);
  EXPECT_EQ(d()->GetCpu().GetLine(0), 0);
}

TEST_F(Sys1Test, GauntletResetsSpeechOnlyAfterTheControlBitWasLow) {
  ASSERT_TRUE(StartAs("gauntlet"));
  ssTMS5220* tms = d()->GetTms();
  auto fill = [&] {
    for (uint8_t b : {0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) tms->Write(0, b);
  };
  fill();
  ASSERT_FALSE(tms->IsReady());
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1030) & 0xB0, 0xB0u);
  // Writing 80h to 1032h resets the speech chip only if bit 7 of the previous control byte was
  // low. Here it is still high, so the chip stays busy; 00h through 1031h lowers it, and the same
  // write then works.
  AtariSys1Driver::BusWrite(0x1032, 0x80);  // the previous control byte starts at 80h
  EXPECT_FALSE(tms->IsReady());
  AtariSys1Driver::BusWrite(0x1031, 0x00);
  AtariSys1Driver::BusWrite(0x1032, 0x80);
  EXPECT_TRUE(tms->IsReady());
  // Bit 5 has dropped, from B0h above to 90h: it follows the chip's busy state, while bits 7 and 4
  // are unchanged.
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1030) & 0xB0, 0x90u);
  fill();
  AtariSys1Driver::BusWrite(0x1032, 0x80);  // 1032h leaves the previous byte at 00h
  EXPECT_TRUE(tms->IsReady());

  // 1031h sends the data latch on a rising bit 7.
  AtariSys1Driver::BusWrite(0x1820, 0x60);
  // The previous control byte is still 00h, so this is a rising edge and sends the 60h. Each byte
  // in the loop needs bit 7 lowered before it is raised again.
  AtariSys1Driver::BusWrite(0x1031, 0x80);
  for (int i = 0; i < 16; ++i) {
    AtariSys1Driver::BusWrite(0x1820, 0x00);
    AtariSys1Driver::BusWrite(0x1031, 0x00);
    AtariSys1Driver::BusWrite(0x1031, 0x80);
  }
  EXPECT_FALSE(tms->IsReady());

  ASSERT_TRUE(d()->Play(9));
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1013), 9u);
  // Bit 7 was set from the start and is clear once 1013h has been read.
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1030) & 0x80, 0x00u);
  d()->OnTimer(AtariSys1Driver::kTimerId);
  // The read returns 0 and lowers the line that the timer raised.
  EXPECT_EQ(AtariSys1Driver::BusRead(0x1835), 0u);
  EXPECT_EQ(d()->GetCpu().GetLine(0), 0);
}

TEST_F(Sys1Test, TitlesAndChipNames) {
  struct Case {
    const char* type;
    const char* title;
    const char* pokeys;
  } cases[] = {{"system1", "ATARI SYSTEM1", "137430"}, {"system2", "ATARI SYSTEM2", "137430 x2"},
               {"gauntlet", "GAUNTLET", "137430"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(StartAs(c.type));
    EXPECT_EQ(task().GetDriverInfo()->GetTitle(), c.title);
    EXPECT_EQ(task().GetDriverInfo()->GetChipName(1), c.pokeys);
    EXPECT_TRUE(InMixer(d()->GetOpm()));
    EXPECT_TRUE(InMixer(d()->GetTms()));
  }
  Entry("atari", "system1", "nosuch", {{"code", "code.bin", 0}});
  EXPECT_FALSE(Start());
  EXPECT_EQ(task().GetDriverErrorText(), "Archive open error: nosuch");
}

TEST_F(Sys1Test, S98LogClosesOnStopBeforeTheStopCode) {
  // The settings and hooks come before StartAs, because the log is expected to exist as soon as
  // the driver has started.
  user.Config("s98enable", "1").Config("wave_dir", user.root()).UseAsProfile();
  ssInstallS98Hooks();
  ASSERT_TRUE(StartAs("system1"));
  S98Writer* log = d()->GetLog();
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(d()->Play(3));
  AtariSys1Driver::BusWrite(0x1800, 0x28);
  AtariSys1Driver::BusWrite(0x1801, 0x4A);
  ASSERT_TRUE(d()->Stop());
  EXPECT_FALSE(log->IsOpen());
  // Stop leaves code 0 in the latch in place of the 3 sent before.
  EXPECT_EQ(d()->GetLatch(), 0);
  AtariSys1Driver::BusWrite(0x1800, 0x08);  // after the close: not logged
  AtariSys1Driver::BusWrite(0x1801, 0x00);

  const std::vector<uint8_t> bytes = S98Log();
  ASSERT_GE(bytes.size(), 0x20u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "S983");
  // In an S98 dump a register write is three bytes, here device 0, register 28h and value 4Ah. The
  // 08h write made after Stop must be missing, which shows that the log had closed by then.
  EXPECT_TRUE(mirl_test::S98Contains(bytes, {0x00, 0x28, 0x4A}));
  EXPECT_FALSE(mirl_test::S98Contains(bytes, {0x00, 0x08, 0x00}));
}

}  // namespace
