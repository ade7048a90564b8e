/*
 * Runs a miniature Jumping sound program on the real driver and checks its start-up and address
 * decoding. Start opens the driver from a generated archive; the tests then inspect the latch,
 * interrupt line, RAM and both YM2203s, or call the static bus handlers, which act on the driver
 * just started.
 */
#include <gtest/gtest.h>

#include <vector>

#include "drivers/bootleg/bootleg_family.h"
#include "drivers/bootleg/ribootleg_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"
#include "tests/drivers/bootleg/ribootleg_fixture.h"

namespace {

using namespace ribootlegtest;

struct JumpingTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_bootleg);
    MakeArchive("riblfix", {{"sound.bin", JumpingProgram()}});
    Entry("bootleg", "ribl", "riblfix", {{"code", "sound.bin", 0}});
  }
  RIBootlegDriver* d() { return driver<RIBootlegDriver>(); }
};

TEST_F(JumpingTest, OpenRunsASecondThenHandsOverTheStartCode) {
  ASSERT_TRUE(Start());
  EXPECT_GE(d()->ElapsedCycles(), static_cast<uint64_t>(RIBootlegDriver::kBootCycles));
  // The processor finishes the instruction it is in, so the run may overshoot the boot count by a
  // few cycles.
  EXPECT_LT(d()->ElapsedCycles(), static_cast<uint64_t>(RIBootlegDriver::kBootCycles) + 32);
  EXPECT_EQ(d()->GetLatch(), RIBootlegDriver::kStartCode);
  EXPECT_EQ(d()->GetLine(0), 0);  // a pulse, not a level
  d()->Update(0.001, 0);  // the interrupt taken at the pulse runs its handler
  // RAM index 0x100 is address 0x8100, where the program's handler stores the latch.
  EXPECT_EQ(d()->GetRam()[0x100], RIBootlegDriver::kStartCode);
}

TEST_F(JumpingTest, HandlersDecodeTheChipsAndTheLatch) {
  ASSERT_TRUE(Start());
  d()->Play(0x1234);
  // Only the low byte of the code reaches the latch, so 0x1234 reads back as 0x34.
  EXPECT_EQ(RIBootlegDriver::HandlerRead(0xB800), 0x34u);
  EXPECT_EQ(RIBootlegDriver::HandlerRead(0xB001), 0u);
  EXPECT_EQ(RIBootlegDriver::HandlerRead(0xB123), 0u);
  RIBootlegDriver::HandlerWrite(0xB400, 0x0B);  // #2's address port
  RIBootlegDriver::HandlerWrite(0xB401, 0x5A);
  EXPECT_EQ(d()->GetOpn(1)->GetRegister(0x0B), 0x5A);
  EXPECT_NE(d()->GetOpn(0)->GetRegister(0x0B), 0x5A);
  RIBootlegDriver::HandlerWrite(0xB002, 0x0C);  // not a chip port
  EXPECT_NE(d()->GetOpn(0)->GetRegister(0x0C), 0x0C);
  EXPECT_EQ(RIBootlegDriver::HandlerRead(0xB000), d()->GetOpn(0)->Read(0));
  d()->Stop();
  EXPECT_EQ(RIBootlegDriver::HandlerRead(0xB800), 0u);
}

}  // namespace

