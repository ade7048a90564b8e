// Bank Panic and Combat Hawk: the game's Z80 program under the driver's NMI
// handler and idle loop, which hand the 60 Hz tick and each code to the
// game's routines; three SN76489 on ports 0-2.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/sega/sega_bankp_driver.h"
#include "drivers/sega/sega_family.h"
#include "sound/chips/sn76496.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/sega/bankp_fixture.h"
#include "tests/sound/chips/signal.h"
#include "tests/support/driver_list.h"

namespace {

using boardtest::Image;

using bankptest::Game;
using bankptest::PrintTo;
using bankptest::Program;
using bankptest::kBankPanic;
using bankptest::kCombatHawk;
using bankptest::kRequestCount;
using bankptest::kSeenCode;
using bankptest::kSeenHigh;
using bankptest::kTickCount;
using bankptest::kToneCode;
using bankptest::kToneHz;
using bankptest::kTonePeriod;

struct BankPanicTest : boardtest::BoardTest, ::testing::WithParamInterface<Game> {
  BankPanicDriver* Open() {
    SetUpBoard(&ssRegisterFamily_sega);
    return OpenTitle<BankPanicDriver>("sega", GetParam().subtype, "bankp", {{"game.bin", Program(GetParam())}},
                                      {{"code", "game.bin"}});
  }
  // Execute calls without the timer; each ends at the loop's idle write.
  static void Slices(BankPanicDriver* d, int n) {
    for (int i = 0; i < n; ++i) d->GetCpu().Execute(100000);
  }
  static int Ticks(const BankPanicDriver* d) {
    return d->GetMemory()[kTickCount] | d->GetMemory()[kTickCount + 1] << 8;
  }
};

// Open writes the NMI handler that calls the game's sound routine and the
// idle loop; it runs nothing.
TEST_P(BankPanicTest, OpenWritesTheHandlerAndTheLoop) {
  BankPanicDriver* d = Open();
  ASSERT_NE(d, nullptr);
  const Game& g = GetParam();
  const uint8_t* m = d->GetMemory();
  EXPECT_EQ(std::vector<uint8_t>(m + 0x66, m + 0x6E), (std::vector<uint8_t>{0xF5, 0xC5, 0xD5, 0xE5, 0xDD, 0xE5, 0xFD, 0xE5}));
  EXPECT_EQ(std::vector<uint8_t>(m + 0x6E, m + 0x71),
            (std::vector<uint8_t>{0xCD, uint8_t(g.sound_routine), uint8_t(g.sound_routine >> 8)}));
  EXPECT_EQ(std::vector<uint8_t>(m + 0x77, m + 0x7B), (std::vector<uint8_t>{0xC1, 0xF1, 0xED, 0x45}));
  EXPECT_EQ(std::vector<uint8_t>(m + g.loop, m + g.loop + 3), (std::vector<uint8_t>{0xDB, 0x10, 0xB7}));
  EXPECT_EQ(m[0xE001], d->GetVariant() == BankPanicDriver::kBankPanic ? 0x10 : 0x00);
  EXPECT_EQ(d->GetCpu().ElapsedCycles(), 0u);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BANK PANIC");
  for (int i = 0; i < BankPanicDriver::kPsgCount; ++i) EXPECT_TRUE(InMixer(d->GetPsg(i))) << i;
}

// With nothing pending the loop's write to port 10h ends every execute call
// a few instructions in, and the 60 Hz NMI still runs the sound routine.
TEST_P(BankPanicTest, IdleLoopEndsEachCallWhileTheNmiRuns) {
  BankPanicDriver* d = Open();
  ASSERT_NE(d, nullptr);
  Slices(d, 1);
  for (int i = 0; i < 5; ++i) {
    const uint64_t before = d->GetCpu().ElapsedCycles();
    d->GetCpu().Execute(1000000);
    const uint64_t ran = d->GetCpu().ElapsedCycles() - before;
    EXPECT_GT(ran, 0u);
    EXPECT_LT(ran, 60u);
  }
  Render(0.5);
  EXPECT_NEAR(Ticks(d), 30, 2);
  EXPECT_EQ(d->GetMemory()[kRequestCount], 0);
  EXPECT_LT(d->GetCpu().ElapsedCycles(), 20000u);  // idle: far below 0.5 s of cycles
}

// A code is taken once: the loop's read of port 10h clears the flag, and the
// request routine gets the code in A (and on Bank Panic FFh in D from 40h on).
TEST_P(BankPanicTest, CommandIsTakenOnce) {
  BankPanicDriver* d = Open();
  ASSERT_NE(d, nullptr);
  const bool high_in_d = d->GetVariant() == BankPanicDriver::kBankPanic;
  Slices(d, 1);
  struct Case {
    int code;
    uint8_t low;
    uint8_t high;
  };
  int requests = 0;
  for (const Case& c : {Case{0x40, 0x40, 0xFF}, Case{0x3F, 0x3F, 0x00}, Case{0x1C5, 0xC5, 0xFF}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(d->Play(c.code));
    EXPECT_EQ(d->GetPorts()[BankPanicDriver::kPendingPort], 1);
    EXPECT_EQ(d->GetPorts()[BankPanicDriver::kCodePort], c.low);
    EXPECT_EQ(d->GetPorts()[BankPanicDriver::kHighPort], c.high);
    Slices(d, 5);
    ++requests;
    EXPECT_EQ(d->GetMemory()[kRequestCount], requests);
    EXPECT_EQ(d->GetMemory()[kSeenCode], c.low);
    if (high_in_d) {
      EXPECT_EQ(d->GetMemory()[kSeenHigh], c.high);
    }
    EXPECT_EQ(d->GetPorts()[BankPanicDriver::kPendingPort], 0);
  }
}

// Stop leaves the ports, the memory and the chips as they were.
TEST_P(BankPanicTest, StopChangesNothing) {
  BankPanicDriver* d = Open();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Play(kToneCode));
  Render(0.1);
  ASSERT_EQ(d->GetPsg(0)->GetRegister(0), kTonePeriod);
  ASSERT_TRUE(d->Play(0x55));
  const std::vector<uint8_t> ports(d->GetPorts(), d->GetPorts() + 256);
  const std::vector<uint8_t> memory(d->GetMemory(), d->GetMemory() + BankPanicDriver::kMemorySize);
  EXPECT_TRUE(d->Stop());
  EXPECT_EQ(std::vector<uint8_t>(d->GetPorts(), d->GetPorts() + 256), ports);
  EXPECT_EQ(std::vector<uint8_t>(d->GetMemory(), d->GetMemory() + BankPanicDriver::kMemorySize), memory);
  EXPECT_EQ(d->GetPsg(0)->GetRegister(0), kTonePeriod);
}

// Ports 0-2 write the three chips; other writes are kept and read back; the
// acknowledge gives 0 and leaves the line alone.
TEST_P(BankPanicTest, ChipPortsAndTheAcknowledge) {
  BankPanicDriver* d = Open();
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < BankPanicDriver::kPsgCount; ++i) {
    BankPanicDriver::PortWrite(uint16_t(0x4200 + i), uint8_t(0x90 | (i + 3)));
    EXPECT_EQ(d->GetPsg(i)->GetRegister(1), i + 3) << i;
  }
  BankPanicDriver::PortWrite(0x33, 0x77);
  EXPECT_EQ(BankPanicDriver::PortRead(0x33), 0x77);
  d->GetCpu().SetLine(0, CPU_LINE_HOLD);
  EXPECT_EQ(BankPanicDriver::AcknowledgeIrq(0), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_HOLD);
  d->GetCpu().SetLine(0, CPU_LINE_CLEAR);
}

INSTANTIATE_TEST_SUITE_P(Boards, BankPanicTest, ::testing::Values(kBankPanic, kCombatHawk),
                         [](const ::testing::TestParamInfo<Game>& info) { return std::string(info.param.subtype); });

TEST(BankPanicList, DriverListHasBothBoards) {
  mirl_test::UserSetup user;
  const std::string list = mirl_test::WriteDriverList(user);
  ASSERT_FALSE(list.empty());
  const std::vector<mirl_test::ListedOption> mixes = {{"psg1_mix", "0x100(256)", "SN76489 #1 mixing level"},
                                                      {"psg2_mix", "0x100(256)", "SN76489 #2 mixing level"},
                                                      {"psg3_mix", "0x100(256)", "SN76489 #3 mixing level"}};
  mirl_test::ExpectListedRow(list, {"sega", "bankp", "BANK PANIC", {"code"}, mixes});
  mirl_test::ExpectListedRow(list, {"sega", "combh", "COMBAT HAWK", {"code"}, mixes});
}

}  // namespace
