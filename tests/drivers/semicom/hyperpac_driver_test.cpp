#include <gtest/gtest.h>

#include <vector>

#include "drivers/semicom/hyperpac_driver.h"
#include "drivers/semicom/semicom_family.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

struct HyperpacTest : boardtest::BoardTest {
  // DI / JR $ unless a program is given: the tests read the latch themselves.
  void Open(const std::string& family, const std::string& type, std::vector<uint8_t> code = {0xF3, 0x18, 0xFE}) {
    SetUpBoard(&ssRegisterFamily_semicom);
    ASSERT_TRUE(StartTitle(family, type, "semicom", {{"sound.bin", code}}, {{"code", "sound.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  HyperpacDriver* d() { return driver<HyperpacDriver>(); }
  static std::vector<uint32_t> ReadLatch(int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(HyperpacDriver::ReadHandler(0xF008));
    return out;
  }
};

// The code comes out high byte first, each byte four times, then 0xFF; a
// code handed over during those reads is dropped, and one after them is
// taken. The first code after Open is taken (the latch starts idle).
TEST_F(HyperpacTest, LatchHandsTheCodeOverAByteAtATime) {
  Open("semicom", "hyperpac");
  EXPECT_EQ(d()->GetLatch(), HyperpacDriver::kIdleLatch);
  ASSERT_TRUE(d()->Play(0x1234));
  const std::vector<uint32_t> first = ReadLatch(3);
  ASSERT_TRUE(d()->Play(0x5678));  // dropped: the latch is busy
  std::vector<uint32_t> all = first;
  for (uint32_t v : ReadLatch(6)) all.push_back(v);
  EXPECT_EQ(all, (std::vector<uint32_t>{0x12, 0x12, 0x12, 0x12, 0x34, 0x34, 0x34, 0x34, 0xFF}));
  EXPECT_EQ(d()->GetLatch(), HyperpacDriver::kIdleLatch);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(ReadLatch(5), (std::vector<uint32_t>{0xC4, 0xC4, 0xC4, 0xC4, 0x00}));
}

// Puzzle King and Cookie & Bibi 3 keep their 16 KB blocks in another order;
// Hyper Pacman's stay where they are.
TEST_F(HyperpacTest, CodeBlocksAreReordered) {
  std::vector<uint8_t> code(0x10000);
  for (int block = 0; block < 4; ++block) code[block * 0x4000 + 0x100] = static_cast<uint8_t>(0xA0 + block);
  const struct {
    const char* family;
    const char* type;
    uint8_t blocks[4];
  } cases[] = {
      {"semicom", "hyperpac", {0xA0, 0xA1, 0xA2, 0xA3}},
      {"semicom", "cookbib3", {0xA3, 0xA2, 0xA1, 0xA0}},
      {"k1soft", "4in1boot", {0xA1, 0xA0, 0xA3, 0xA2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Open(c.family, c.type, code);
    for (int block = 0; block < 4; ++block) EXPECT_EQ(d()->GetCode()[block * 0x4000 + 0x100], c.blocks[block]);
    ssSoundTask::DestroyInstance();
  }
}

// Hatch Catch opens without a row of its own; a code is announced with
// latch 5 and an interrupt the program takes at once, and Stop leaves the
// latch at 0.
TEST_F(HyperpacTest, HatchCatchAnnouncesTheCodeWithAnInterrupt) {
  // DI / LD SP,0D7F0h / IM 1 / EI / JR $; 0038h: LD A,(0F008h) /
  // LD (0D000h),A / EI / RETI
  Image p(0x4000);
  p.emit({0xF3, 0x31, 0xF0, 0xD7, 0xED, 0x56, 0xFB, 0x18, 0xFE});
  p.at(0x0038).emit({0x3A, 0x08, 0xF0, 0x32, 0x00, 0xD0, 0xFB, 0xED, 0x4D});
  Open("semicom", "htchctch", p.bytes);
  EXPECT_EQ(d()->GetVariant(), HyperpacDriver::kHtchctch);
  EXPECT_EQ(HyperpacDriver::ReadHandler(0xF008), 0x7Fu);
  ASSERT_TRUE(d()->Play(0x21));
  EXPECT_EQ(HyperpacDriver::ReadHandler(0xF008), 0x21u);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetLatch(), 0);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(d()->GetRam()[0], 5);  // what the interrupt handler read
}

// The YM2151's timers hold line 0 until the chip releases it.
TEST_F(HyperpacTest, FmTimersDriveTheIrq) {
  Open("semicom", "hyperpac");
  d()->OnTimer(kBoardFmTimerB);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_ASSERT);
  d()->OnTimer(kBoardFmIrqRelease);
  EXPECT_EQ(d()->GetCpu().GetLine(0), CPU_LINE_CLEAR);
  HyperpacDriver::WriteHandler(0xF000, 0x20);
  HyperpacDriver::WriteHandler(0xF001, 0xC7);
  EXPECT_EQ(d()->GetOpm()->GetRegister(0x20), 0xC7);
  EXPECT_EQ(HyperpacDriver::ReadHandler(0xF004), 0xFFu);
}

}  // namespace
