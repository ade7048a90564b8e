#include "drivers/hotb/sshanghai_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/hotb/hotb_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2203.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

// Sound program: polls the flag at F800h; a set flag is cleared, the code
// at F801h kept at F900h and counted at F901h; 10h keys the YM2203 tone.
//   0000  DI / LD SP,0000h
//   0004  LD A,(F800h) / OR A / JR Z,0004h / XOR A / LD (F800h),A /
//         LD A,(F801h) / LD (F900h),A / LD HL,F901h / INC (HL) /
//         CP 10h / CALL Z,0100h / JR 0004h
//   0100  the tone through C000h/C001h, RET
constexpr uint16_t kSeen = 0xF900;
constexpr uint16_t kCount = 0xF901;

std::vector<uint8_t> Program() {
  boardtest::Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0x00, 0x3A, 0x00, 0xF8, 0xB7, 0x28, 0xFA, 0xAF, 0x32, 0x00, 0xF8, 0x3A, 0x01, 0xF8,
          0x32, 0x00, 0xF9, 0x21, 0x01, 0xF9, 0x34, 0xFE, 0x10, 0xCC, 0x00, 0x01, 0x18, 0xE5});
  p.at(0x0100).emit(boardtest::Z80WritesStore(boardtest::OpnToneWrites(), 0xC000, 0xC001)).emit({0xC9});
  return p.bytes;
}

struct SshanghaiTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_hotb);
    MakeArchive("sshfix", {{"snd.bin", Program()}, {"pcm.bin", boardtest::Pattern(0x100, 2)}});
    Entry("hotb", "sshangha", "sshfix", {{"code", "snd.bin", 0x4000}, {"pcm", "pcm.bin", 0x10}});
  }
  SshanghaiDriver* d() { return driver<SshanghaiDriver>(); }
};

TEST_F(SshanghaiTest, CodeInRamIsSeenAtTheNextPollAndKeysTheTone) {
  ASSERT_TRUE(Start());
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "S-SHANGHAI");
  EXPECT_EQ(d()->GetCode()[0], 0xF3);  // at the start whatever the offset
  EXPECT_EQ(d()->GetPcm()[0x0F], 0x80);
  EXPECT_EQ(d()->GetPcm()[0x10], boardtest::Pattern(0x100, 2)[0]);
  EXPECT_EQ(d()->GetOki()->GetRomMask(), 0x3FFFFu);
  Render(0.05);
  EXPECT_EQ(cpumem_read8(kCount), 0);

  // Two codes before the program looks: only the second is seen.
  ASSERT_TRUE(d()->Play(0x22));
  ASSERT_TRUE(d()->Play(0x110));
  EXPECT_EQ(d()->GetImage()[0xF800], 0x80);
  EXPECT_EQ(d()->GetImage()[0xF801], 0x10);
  Render(0.1);
  EXPECT_EQ(cpumem_read8(kCount), 1);
  EXPECT_EQ(cpumem_read8(kSeen), 0x10);
  const std::vector<double> tone = Render(0.5);
  const double hz = boardtest::OpnToneHz(SshanghaiDriver::kOpnClock);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0), hz, hz * 0.01);

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetImage()[0xF800], 0x80);
  EXPECT_EQ(d()->GetImage()[0xF801], 0x2F);
  Render(0.1);
  EXPECT_EQ(cpumem_read8(kCount), 2);
  EXPECT_EQ(cpumem_read8(kSeen), 0x2F);
}

TEST_F(SshanghaiTest, HandlersAndTimers) {
  ASSERT_TRUE(Start());
  SshanghaiDriver::WriteHandler(0xC000, 0x07);
  SshanghaiDriver::WriteHandler(0xC001, 0x3E);
  EXPECT_EQ(d()->GetOpn()->GetRegister(0x07), 0x3E);
  EXPECT_EQ(SshanghaiDriver::ReadHandler(0xC200) & 0xF0, 0xF0);
  EXPECT_EQ(SshanghaiDriver::ReadHandler(0xC100), 0u);
  d()->OnTimer(1);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(2);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  d()->OnTimer(0);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(3);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
}

}  // namespace
