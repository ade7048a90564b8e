#include <gtest/gtest.h>

#include <vector>

#include "drivers/seta/hanaawase_driver.h"
#include "drivers/seta/seta_family.h"
#include "sound/chips/ay8910.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/seta/hanaawase_fixture.h"

namespace {

using setatest::HanaAwaseGame;

struct HanaAwaseTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_seta);
    ASSERT_TRUE(StartTitle("seta", "hanaawas", "hanaawas", {{"sound.bin", HanaAwaseGame()}}, {{"code", "sound.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  HanaAwaseDriver* d() { return driver<HanaAwaseDriver>(); }
};

// Play shows flag 1 and the code on ports 0xF0/0xF1 until the program's
// loop takes it and writes 0 to the flag; Stop shows flag 2.
TEST_F(HanaAwaseTest, FlagAndCodePorts) {
  ASSERT_TRUE(d()->Play(0x103));
  EXPECT_EQ(HanaAwaseDriver::PortRead(0xF0), 1);
  EXPECT_EQ(HanaAwaseDriver::PortRead(0xF1), 3);
  Render(0.05);
  EXPECT_EQ(HanaAwaseDriver::PortRead(0xF0), 0);  // the loop's own write
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(HanaAwaseDriver::PortRead(0xF0), 2);
  EXPECT_EQ(HanaAwaseDriver::PortRead(0xF1), 0);
  EXPECT_EQ(HanaAwaseDriver::PortRead(0x20), 0xFF);
}

// The driver's loop and interrupt routine are planted over the game's code.
TEST_F(HanaAwaseTest, PatchesArePlanted) {
  const uint8_t* code = d()->GetCode();
  EXPECT_EQ(code[0x2782], 0xF3);
  EXPECT_EQ(code[0x2782 + 127], 0x13);
  EXPECT_EQ(code[0x0038], 0xF3);
  EXPECT_EQ(code[0x0038 + 21], 0xC9);
  EXPECT_EQ(code[0x1495], 0xC9);
  EXPECT_EQ(code[0x14D3], 0xC9);
  EXPECT_EQ(code[0x0000], 0xC3);  // the game's own bytes elsewhere
}

// Each read of the flag port ends the processor's slice: the waiting loop
// runs one pass per Execute call.
TEST_F(HanaAwaseTest, FlagReadEndsTheSlice) {
  std::lock_guard<plat::CriticalSection> guard(task().GetMixingLock());
  d()->GetCpu().Execute(100000);  // into the wait
  const uint64_t before = d()->GetCpu().ElapsedCycles();
  d()->GetCpu().Execute(100000);
  EXPECT_LT(d()->GetCpu().ElapsedCycles() - before, 100u);
}

TEST_F(HanaAwaseTest, MissingArchiveFailsTheStart) {
  ssSoundTask::DestroyInstance();
  SetUpBoard(&ssRegisterFamily_seta);
  Entry("seta", "hanaawas", "absent", {{"code", "sound.bin"}});
  EXPECT_FALSE(Start());
}

}  // namespace
