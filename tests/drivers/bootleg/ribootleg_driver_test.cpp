#include <gtest/gtest.h>

#include <vector>

#include "drivers/bootleg/bootleg_family.h"
#include "drivers/bootleg/ribootleg_driver.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/capcom/opn_tone.h"

namespace {

using boardtest::Image;

constexpr uint8_t kToneCode = 0x10;

// Jumping's sound program in miniature: the interrupt handler copies the
// latch (0xB800) to 0x8100; the main loop waits for code 0x10 in the latch,
// then keys an FM tone on YM2203 #1 (0xB000/0xB001) once.
std::vector<uint8_t> JumpingProgram() {
  Image p(0x8000);
  // DI / LD SP,8FF0h / IM 1 / EI
  p.emit({0xF3, 0x31, 0xF0, 0x8F, 0xED, 0x56, 0xFB});
  // 0007 poll: LD A,(B800h) / CP 10h / JR NZ,poll / CALL 0100h
  p.emit({0x3A, 0x00, 0xB8, 0xFE, kToneCode, 0x20, 0xF9, 0xCD, 0x00, 0x01});
  // 0011 wait: LD A,(B800h) / CP 10h / JR Z,wait / JR poll
  p.emit({0x3A, 0x00, 0xB8, 0xFE, kToneCode, 0x28, 0xF9, 0x18, 0xED});
  // 0038: PUSH AF / LD A,(B800h) / LD (8100h),A / POP AF / EI / RETI
  p.at(0x0038).emit({0xF5, 0x3A, 0x00, 0xB8, 0x32, 0x00, 0x81, 0xF1, 0xFB, 0xED, 0x4D});
  p.at(0x0100).emit(boardtest::Z80WritesStore(capcomtest::OpnToneWrites(), 0xB000, 0xB001)).emit({0xC9});
  return p.bytes;
}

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
  EXPECT_LT(d()->ElapsedCycles(), static_cast<uint64_t>(RIBootlegDriver::kBootCycles) + 32);
  EXPECT_EQ(d()->GetLatch(), RIBootlegDriver::kStartCode);
  EXPECT_EQ(d()->GetLine(0), 0);  // a pulse, not a level
  d()->Update(0.001, 0);  // the interrupt taken at the pulse runs its handler
  EXPECT_EQ(d()->GetRam()[0x100], RIBootlegDriver::kStartCode);
}

TEST_F(JumpingTest, HandlersDecodeTheChipsAndTheLatch) {
  ASSERT_TRUE(Start());
  d()->Play(0x1234);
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

#include "tests/drivers/catalogue_play.h"

namespace {

// Jumping from the catalogue: code 0x10 keys the FM tone at 3 MHz.
TEST(JumpingCatalogue, PlaysTheFmTone) {
  boardtest::ExpectCatalogueTone({.family = "bootleg", .type = "ribl", .archive = "riblcat",
                                  .members = {{"prog.bin", JumpingProgram()}},
                                  .roms = {{"code", "prog.bin"}}, .code = kToneCode},
                                 {.hz = capcomtest::OpnToneHz(3000000.0)});
}

}  // namespace
