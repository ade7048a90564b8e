// The Popeye board: the game's Z80 program under the driver's own main
// program at 0x9000, which sets up the AY through the game's routine and
// turns codes into request bits that the game's interrupt routine takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/nintendo/nintendo_family.h"
#include "drivers/nintendo/popeye_driver.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/nintendo/popeye_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/driver_list.h"

namespace {

using boardtest::Image;

using popeyetest::Game;
using popeyetest::kInterruptCount;
using popeyetest::kToneCode;
using popeyetest::kToneHz;
using popeyetest::kTonePeriod;

struct PopEyeTest : boardtest::BoardTest {
  PopEyeDriver* Open() {
    SetUpBoard(&ssRegisterFamily_nintendo);
    return OpenTitle<PopEyeDriver>("nintendo", "popeye", "popeye", {{"game.bin", Game()}}, {{"code", "game.bin"}});
  }
  // Runs the program without the timer: each execute call ends at the next
  // read of the flag port.
  static void Slices(PopEyeDriver* d, int n) {
    for (int i = 0; i < n; ++i) d->GetCpu().Execute(100000);
  }
  static int Interrupts(const PopEyeDriver* d) {
    return d->GetImage()[kInterruptCount] | d->GetImage()[kInterruptCount + 1] << 8;
  }
};

// Open writes the driver's program and interrupt routine and leaves the PC at
// 9000h without running; the first slices set up the AY through 4AE6h.
TEST_F(PopEyeTest, OpenPlacesTheProgramAndItSetsUpTheAy) {
  PopEyeDriver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCpu().GetRegister(Z80_PC), 0x9000);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);
  const uint8_t* image = d->GetImage();
  EXPECT_EQ(std::vector<uint8_t>(image + 0x38, image + 0x3E), (std::vector<uint8_t>{0xF3, 0xCD, 0x66, 0x00, 0xFB, 0xC9}));
  EXPECT_EQ(std::vector<uint8_t>(image + 0x9000, image + 0x9003), (std::vector<uint8_t>{0xF3, 0xED, 0x56}));
  EXPECT_EQ(image[0x4AE6], 0x7E);  // the game's own bytes stay where the driver writes nothing
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "POPEYE");
  EXPECT_TRUE(InMixer(d->GetPsg()));

  Slices(d, 1);
  ssAY8910* psg = d->GetPsg();
  EXPECT_EQ(psg->GetRegister(7), 0xB8);
  for (int reg : {8, 9, 10, 15}) EXPECT_EQ(psg->GetRegister(reg), 0) << reg;
  EXPECT_EQ(image[0x88C0], 0x80);
  EXPECT_EQ(image[0x8FDF], 0xFF);
  EXPECT_EQ(d->GetCpu().GetRegister(Z80_SP), 0x8F00);
}

// While no request waits, every execute call ends at the flag read, a few
// instructions in, however many cycles it was given.
TEST_F(PopEyeTest, EachFlagReadEndsTheExecuteCall) {
  PopEyeDriver* d = Open();
  ASSERT_NE(d, nullptr);
  Slices(d, 1);
  for (int i = 0; i < 5; ++i) {
    const uint64_t before = d->GetCpu().ElapsedCycles();
    d->GetCpu().Execute(1000000);
    const uint64_t ran = d->GetCpu().ElapsedCycles() - before;
    EXPECT_GT(ran, 0u);
    EXPECT_LT(ran, 60u);
  }
  EXPECT_EQ(d->GetCpu().GetRegister(Z80_PC), 0x901B);  // just past IN A,(0F2h)
}

// Codes 0-38 become one mask in one request byte, and the flag is cleared.
TEST_F(PopEyeTest, PlayStoresTheCodesRequestBit) {
  PopEyeDriver* d = Open();
  ASSERT_NE(d, nullptr);
  Slices(d, 1);
  struct Case {
    int code;
    uint16_t address;
    uint8_t mask;
  };
  for (const Case& c : {Case{0, 0x88C0, 0x40}, Case{3, 0x88C0, 0x01}, Case{9, 0x88C5, 0x40}, Case{13, 0x88C5, 0x08},
                        Case{14, 0x88C1, 0x10}, Case{24, 0x88C2, 0x80}, Case{34, 0x88C3, 0x08},
                        Case{38, 0x88C4, 0x80}, Case{0x109, 0x88C5, 0x40}}) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(d->Play(c.code));
    EXPECT_EQ(PopEyeDriver::PortRead(PopEyeDriver::kCodePort), c.code & 0xFF);
    Slices(d, 2);
    EXPECT_EQ(d->GetImage()[c.address], c.mask);
    EXPECT_EQ(d->GetPorts()[PopEyeDriver::kFlagPort], PopEyeDriver::kFlagNone);
  }
}

// Codes from 39 on are left waiting: the flag stays up and nothing is stored
// until the next Play or Stop.
TEST_F(PopEyeTest, CodesPastTheTableStayPending) {
  PopEyeDriver* d = Open();
  ASSERT_NE(d, nullptr);
  Slices(d, 1);
  const std::vector<uint8_t> before(d->GetImage() + 0x88C0, d->GetImage() + 0x88C6);
  ASSERT_TRUE(d->Play(39));
  Slices(d, 10);
  EXPECT_EQ(d->GetPorts()[PopEyeDriver::kFlagPort], PopEyeDriver::kFlagPlay);
  EXPECT_EQ(std::vector<uint8_t>(d->GetImage() + 0x88C0, d->GetImage() + 0x88C6), before);
  ASSERT_TRUE(d->Play(kToneCode));
  Slices(d, 2);
  EXPECT_EQ(d->GetImage()[0x88C5], 0x40);
  EXPECT_EQ(d->GetPorts()[PopEyeDriver::kFlagPort], PopEyeDriver::kFlagNone);
}

// Stop puts 80h back in 88C0h and clears the flag.
TEST_F(PopEyeTest, StopResetsTheFirstRequestByte) {
  PopEyeDriver* d = Open();
  ASSERT_NE(d, nullptr);
  Slices(d, 1);
  ASSERT_TRUE(d->Play(3));
  Slices(d, 2);
  ASSERT_EQ(d->GetImage()[0x88C0], 0x01);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetPorts()[PopEyeDriver::kFlagPort], PopEyeDriver::kFlagStop);
  Slices(d, 2);
  EXPECT_EQ(d->GetImage()[0x88C0], 0x80);
  EXPECT_EQ(d->GetPorts()[PopEyeDriver::kFlagPort], PopEyeDriver::kFlagNone);
}

// The 60 Hz timer raises the interrupt; the driver's 0038h routine calls the
// game's at 0066h once per tick. The acknowledge clears a held line and
// gives FFh.
TEST_F(PopEyeTest, TimerInterruptReachesTheGameRoutine) {
  PopEyeDriver* d = Open();
  ASSERT_NE(d, nullptr);
  Render(0.5);
  EXPECT_NEAR(Interrupts(d), 30, 2);
  d->GetCpu().SetLine(0, CPU_LINE_HOLD);
  EXPECT_EQ(PopEyeDriver::AcknowledgeIrq(0), 0xFF);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
}

// Ports 0 and 1 select and write an AY register, port 3 writes and reads it;
// every write lands in the shadow, which the other reads give back.
TEST_F(PopEyeTest, ChipPortsAndTheShadow) {
  PopEyeDriver* d = Open();
  ASSERT_NE(d, nullptr);
  PopEyeDriver::PortWrite(0x00, 0x02);
  PopEyeDriver::PortWrite(0x01, 0x5A);
  EXPECT_EQ(d->GetPsg()->GetRegister(2), 0x5A);
  PopEyeDriver::PortWrite(0x03, 0x3C);
  EXPECT_EQ(d->GetPsg()->GetRegister(2), 0x3C);
  EXPECT_EQ(PopEyeDriver::PortRead(0x03), 0x3C);
  EXPECT_EQ(PopEyeDriver::PortRead(0x01), 0x5A);
  PopEyeDriver::PortWrite(0x1240, 0x99);
  EXPECT_EQ(PopEyeDriver::PortRead(0x40), 0x99);
}

TEST(PopEyeList, DriverListHasTheBoard) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  mirl_test::ExpectListedRow(list, {"nintendo", "popeye", "POPEYE", {"code"},
                                    {{"psg_mix", "0x80(128)", "AY-3-8910 mixing level"}}});
}

}  // namespace
