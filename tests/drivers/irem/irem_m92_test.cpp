/*
 * Checks the Irem M92 driver with a small V30 program that plays a YM2151 tone and a GA20 sample
 * at once. One test lets the program run and listens to the result. The others call the static
 * interrupt and memory handlers directly, with no Render in between, so flags and the code latch
 * change only through the test's own calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cpu/env/cpu_info.h"
#include "drivers/irem/irem_family.h"
#include "drivers/irem/irem_m92_driver.h"
#include "sound/chips/ga20.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/irem/irem_m92_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {

using namespace iremm92test;

struct IremM92Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_irem); }
  IremM92Driver* Open() {
    std::vector<boardtest::Member> members = ProgramMembers();
    members.push_back({"pcm.bin", SamplePcm()});
    return OpenTitle<IremM92Driver>("irem", "m92", "m92fix", members,
                                    {{"code", "even.bin", 0}, {"code", "odd.bin", 1}, {"pcm", "pcm.bin", 0}});
  }
};

TEST_F(IremM92Test, ProgramTakesTheCodeAndPlaysBothChips) {
  IremM92Driver* d = Open();
  ASSERT_NE(d, nullptr);
  // The pair was spread over the even and odd bytes and the reset vector
  // copied to the top of the upper block.
  EXPECT_EQ(d->GetCodeRegion()[0x100], 0xFA);
  EXPECT_EQ(d->GetCodeRegion()[0x101], 0xB8);
  EXPECT_EQ(d->GetCodeRegion()[0x2FFF0], 0xEA);
  EXPECT_EQ(d->GetFlags(), 0);  // the boot's code 0 was taken

  ASSERT_TRUE(d->Play(0x10));
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  const std::vector<double> out = Render(0.4);
  EXPECT_EQ(d->GetFlags(), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  // The sample is E000h = 57344 bytes at 55466 per second, about 1.03 s, so voice 0 is still
  // playing after 0.4 s.
  EXPECT_TRUE(d->GetGa20()->IsPlaying(0));
  EXPECT_GT(d->GetGa20()->GetPosition(0), kGa20Start);
  const std::vector<double> tail(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 4), out.end());
  // The two chips are told apart by pitch. The GA20's 64-sample square wave sounds at 887456 / 16
  // / 64 = 866.7 Hz, and the 8 Hz tolerance keeps out 880 Hz, the second harmonic of the YM2151's
  // 440 Hz.
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 8192, 300, 600), 440.0, 6.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tail, Rate(), 8192, 700, 1100), 887456.0 / 16 / 64, 8.0);
}

// With both sources pending the YM2151's vector 18h comes before the code's 19h. Reading a vector
// clears neither source.
TEST_F(IremM92Test, VectorsAndTheCodeLatch) {
  IremM92Driver* d = Open();
  ASSERT_NE(d, nullptr);
  d->OnTimer(1);
  ASSERT_TRUE(d->Play(0x1234));
  EXPECT_EQ(IremM92Driver::AcknowledgeIrq(0), 0x18);
  d->OnTimer(3);  // the YM2151 let go: the code still holds the line
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(IremM92Driver::AcknowledgeIrq(0), 0x19);
  EXPECT_EQ(IremM92Driver::ReadHandler(0xA8044), 0x1234u);
  // The odd address gives the high byte of the latch: 1234h >> 8 = 12h.
  EXPECT_EQ(IremM92Driver::ReadHandler(0xA8045), 0x12u);
  IremM92Driver::WriteHandler(0xA8045, 0);  // not the acknowledge
  EXPECT_EQ(d->GetFlags(), IremM92Driver::kFlagCode);
  IremM92Driver::WriteHandler(0xA8044, 0);
  EXPECT_EQ(d->GetFlags(), 0);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(IremM92Driver::AcknowledgeIrq(0), 0);

  d->OnTimer(2);
  EXPECT_EQ(d->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  EXPECT_EQ(d->GetFlags(), IremM92Driver::kFlagOpm);
  ASSERT_TRUE(d->Stop());
  EXPECT_EQ(d->GetCode(), 0x20);
}

TEST_F(IremM92Test, HandlerWindow) {
  IremM92Driver* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(IremM92Driver::ReadHandler(0xA8042), d->GetOpm()->Read(1));
  for (uint32_t a : {0xA8040u, 0xA8041u, 0xA8043u, 0xA8046u, 0xA8FFEu}) EXPECT_EQ(IremM92Driver::ReadHandler(a), 0u);
  // GA20 voice 1's status register (reg 15) at 0xA801E reads its play state.
  IremM92Driver::WriteHandler(0xA8010 + 2 * ssGA20::kRegStartHigh, 0x01);
  IremM92Driver::WriteHandler(0xA8010 + 2 * ssGA20::kRegEndHigh, 0x0F);
  IremM92Driver::WriteHandler(0xA8010 + 2 * ssGA20::kRegPlay, 0x01);
  EXPECT_TRUE(d->GetGa20()->IsPlaying(1));
  EXPECT_EQ(IremM92Driver::ReadHandler(0xA801E), 1u);
}

}  // namespace
