// Congo Bongo and Sindbad Mystery: one board design, a Z80 reading the code
// from a latch window and writing two SN76489A through memory windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/sega/sega_congo_driver.h"
#include "drivers/sega/sega_family.h"
#include "drivers/sega/sega_sindbad_driver.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/congo_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

using congotest::CongoProgram;
using congotest::kToneCode;
using congotest::kToneHz;
using congotest::kTonePeriod;

struct CongoTest : boardtest::BoardTest {
  template <typename D>
  D* Open(const std::string& subtype, const std::vector<uint8_t>& program) {
    SetUpBoard(&ssRegisterFamily_sega);
    return OpenTitle<D>("sega", subtype, "board", {{"sound.bin", program}}, {{"code", "sound.bin"}});
  }
};

// Only addresses of the latch window with both low bits clear give the
// latch; the rest of the handler's range reads 0.
TEST_F(CongoTest, CongoLatchWindowReads) {
  CongoDriver* d = Open<CongoDriver>("congo", CongoProgram());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetLatch(), CongoDriver::kIdleLatch);
  ASSERT_TRUE(d->Play(0x1A7));
  EXPECT_EQ(CongoDriver::HandlerRead(0x9FFC), 0xA7);
  EXPECT_EQ(CongoDriver::HandlerRead(0x8000), 0xA7);
  EXPECT_EQ(CongoDriver::HandlerRead(0x8001), 0);
  EXPECT_EQ(CongoDriver::HandlerRead(0x9FFE), 0);
  EXPECT_EQ(CongoDriver::HandlerRead(0xA000), 0);
  EXPECT_EQ(CongoDriver::HandlerRead(0x7FFC), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);  // no interrupt
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "CONGO BONGO");
}

// The timer's held interrupt runs the routine, which keys the tone of the
// latched code; Stop plays 0xFF under one more interrupt for its run and
// leaves the idle value.
TEST_F(CongoTest, CongoTimerPlaysTheLatchAndStopRestoresTheIdleValue) {
  CongoDriver* d = Open<CongoDriver>("congo", CongoProgram());
  ASSERT_NE(d, nullptr);
  // The boot run of half a second saw no interrupt (the timer needs the task).
  EXPECT_EQ(d->GetRam()[0x4011], 0);
  ASSERT_TRUE(d->Play(kToneCode));
  const std::vector<double> tone = Render(0.5);
  EXPECT_NEAR(d->GetRam()[0x4011], 0.5 / 0.004096, 2);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 8192, 50.0, 0.0), kToneHz, 6.0);
  const uint8_t count = d->GetRam()[0x4011];
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetRam()[0x4010], CongoDriver::kStopLatch);
  EXPECT_EQ(d->GetRam()[0x4011], uint8_t(count + 1));
  EXPECT_EQ(d->GetLatch(), CongoDriver::kIdleLatch);
}

// Update rounds: 0.4 of a cycle runs nothing, 0.5 asks for one cycle.
TEST_F(CongoTest, UpdateRoundsTheCycleCount) {
  CongoDriver* d = Open<CongoDriver>("congo", CongoProgram());
  ASSERT_NE(d, nullptr);
  const uint64_t before = d->GetCpu().ElapsedCycles();
  d->Update(0.4 / CongoDriver::kCpuClock, 44100);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), before);
  // A request of one cycle runs the instruction at the PC whole (JR $).
  d->Update(0.5 / CongoDriver::kCpuClock, 44100);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), before + 12);
}

// The chip windows of both layouts, and Sindbad's reversed data bits.
TEST_F(CongoTest, ChipWindowsAndSindbadBitOrder) {
  struct Case {
    const char* subtype;
    uint16_t psg1, psg2;
    uint8_t written, chip_byte;  // chip_byte reaches the chip as a latch write
  };
  const Case cases[] = {
      {"congo", 0x6000, 0xA000, 0x9A, 0x9A},
      {"sindbadm", 0xA000, 0xC000, 0x59, 0x9A},
  };
  const std::vector<uint8_t> idle = {0xF3, 0x18, 0xFE};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    CongoDriver* d = std::string(c.subtype) == "congo" ? Open<CongoDriver>(c.subtype, idle)
                                                       : static_cast<CongoDriver*>(Open<SindBadDriver>(c.subtype, idle));
    ASSERT_NE(d, nullptr);
    CongoDriver::HandlerWrite(c.psg1 + 0x1FFF, c.written);
    EXPECT_EQ(d->GetPsg(0)->GetRegister(1), c.chip_byte & 0x0F);
    CongoDriver::HandlerWrite(c.psg2, c.written);
    EXPECT_EQ(d->GetPsg(1)->GetRegister(1), c.chip_byte & 0x0F);
  }
}

// Sindbad: 0x01 reaches the chip as 0x80 and 0x9F as 0xF9 (a tone latch of
// channel 3's attenuation: 0xF9 sets register 7 to 9).
TEST_F(CongoTest, SindbadReversesTheDataByte) {
  SindBadDriver* d = Open<SindBadDriver>("sindbadm", {0xF3, 0x18, 0xFE});
  ASSERT_NE(d, nullptr);
  CongoDriver::HandlerWrite(0xA000, 0x01);  // 0x80: tone 0, period low 0
  CongoDriver::HandlerWrite(0xA000, 0x9F);  // 0xF9: noise attenuation 9
  EXPECT_EQ(d->GetPsg(0)->GetRegister(7), 0x09);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(0) & 0x0F, 0);
  EXPECT_EQ(d->GetLatch(), 0);  // no idle value at boot
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "SINDBAD MYSTERY");
}

// Sindbad: Play latches the code and pulses the NMI; Stop is Play(0).
//   0000  DI / LD SP,87F0h / JR $
//   0066  PUSH AF / LD A,(0E000h) / LD (8010h),A / LD A,(8011h) / INC A /
//         LD (8011h),A / POP AF / RETN
TEST_F(CongoTest, SindbadPlayPulsesTheNmi) {
  Image p(0x2000);
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0xE0, 0x32, 0x10, 0x80, 0x3A, 0x11, 0x80, 0x3C, 0x32, 0x11, 0x80, 0xF1, 0xED, 0x45});
  SindBadDriver* d = Open<SindBadDriver>("sindbadm", p.bytes);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(0x2C));
  d->GetCpu().Execute(200);
  EXPECT_EQ(d->GetRam()[0x8010], 0x2C);
  EXPECT_EQ(d->GetRam()[0x8011], 1);
  ASSERT_TRUE(d->Stop());
  d->GetCpu().Execute(200);
  EXPECT_EQ(d->GetRam()[0x8010], 0);
  EXPECT_EQ(d->GetRam()[0x8011], 2);
  EXPECT_NEAR(d->GetTick()->period, 1.0 / 232, 1e-12);
}

TEST_F(CongoTest, NoArchiveFailsNamingTheArchive) {
  for (const char* subtype : {"congo", "sindbadm"}) {
    SCOPED_TRACE(subtype);
    SetUpBoard(&ssRegisterFamily_sega);
    Entry("sega", subtype, "nothere", {{"code", "sound.bin"}});
    EXPECT_FALSE(Start());
    ASSERT_NE(task().GetDriver(), nullptr);
    EXPECT_EQ(task().GetDriver()->GetErrorKind(), 3);
    EXPECT_EQ(task().GetDriver()->GetErrorText(), "Archive open error: nothere");
  }
}

}  // namespace
