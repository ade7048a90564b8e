// The Konami boards with two 007232: Bottom of the Ninth and S.P.Y., and
// Chequered Flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/konami/bottom9_driver.h"
#include "drivers/konami/chqflag_driver.h"
#include "drivers/konami/konami_family.h"
#include "sound/chips/k007232.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// DI / LD SP,87F0h / JR $; the NMI handler counts in RAM at 0x8000.
std::vector<uint8_t> NmiCounter() {
  // The main loop only idles with interrupts disabled, which does not hold off an NMI. The handler
  // at 0066h adds one to the byte at 0x8000, so the count wraps after 255.
  Image p(0x8000);
  p.emit({0xF3, 0x31, 0xF0, 0x87, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0x80, 0x3C, 0x32, 0x00, 0x80, 0xF1, 0xED, 0x45});
  return p.bytes;
}

struct TwoPcmTest : boardtest::FamilyTest<&ssRegisterFamily_konami> {
  // Each board runs the same NMI counter; only the sample members and their regions vary.
  bool StartAs(const char* type, const std::vector<mirl_test::Member>& more = {},
               const std::vector<boardtest::Rom>& roms = {}) {
    std::vector<mirl_test::Member> members = {{"sound.bin", NmiCounter()}};
    members.insert(members.end(), more.begin(), more.end());
    MakeArchive("k2fix", members);
    std::vector<boardtest::Rom> items = {{"code", "sound.bin"}};
    items.insert(items.end(), roms.begin(), roms.end());
    Entry("konami", type, "k2fix", items);
    return Start();
  }
  // Runs the board for a few cycles so that a pending NMI is taken.
  template <typename D>
  uint8_t NmisAfterStep(D* d) {
    d->Update(0.0001, 0);
    // The count is a running total, so callers compare it with an earlier reading.
    return d->GetImage()[0x8000];
  }
};

TEST_F(TwoPcmTest, Bottom9TimerGivesNmisOnlyOnceTheProgramEnablesThem) {
  ASSERT_TRUE(StartAs("bottom9"));
  auto* d = driver<Bottom9Driver>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetOpl(), nullptr);
  // Without the enable write, a tenth of a second must leave the count at 0.
  Render(0.1);
  EXPECT_EQ(d->GetImage()[0x8000], 0);
  cpumem_write8(0xF000, 0x01);
  EXPECT_EQ(d->GetImage()[0xF000], 0x01);
  Render(0.1);
  // About 480 NMIs a second give 48 in 0.1 s; the margin of one allows for where the timer stands
  // when the render begins.
  EXPECT_NEAR(d->GetImage()[0x8000], 48, 1);
}

TEST_F(TwoPcmTest, C000IsOpenOnBottom9AndTheYm3812OnSpy) {
  ASSERT_TRUE(StartAs("bottom9"));
  EXPECT_EQ(cpumem_read8(0xC000), 0xFF);
  EXPECT_EQ(cpumem_read8(0xC001), 0xFF);
  cpumem_write8(0xC000, 0x20);  // dropped
  // The bank port at 0x9000 is write-only and reads as open bus.
  EXPECT_EQ(cpumem_read8(0x9000), 0xFF);

  ASSERT_TRUE(StartAs("spy"));
  // Both games share one driver class; having a YM3812 is what tells them apart here.
  auto* d = driver<Bottom9Driver>();
  ASSERT_NE(d->GetOpl(), nullptr);
  // 0xC000 selects the register and 0xC001 writes its data. Reading 0xC000 gives the chip's
  // status, but 0xC001 reads as open bus.
  cpumem_write8(0xC000, 0x20);
  cpumem_write8(0xC001, 0x21);
  EXPECT_EQ(d->GetOpl()->GetRegister(0x20), 0x21);
  EXPECT_EQ(cpumem_read8(0xC000), d->GetOpl()->Read(0));
  EXPECT_EQ(cpumem_read8(0xC001), 0xFF);
  // Each timer expiry gives one NMI, whatever the chip reports.
  const uint8_t before = NmisAfterStep(d);
  d->OnTimer(1);
  EXPECT_EQ(NmisAfterStep(d), before + 1);
  d->OnTimer(2);
  EXPECT_EQ(NmisAfterStep(d), before + 2);
  // An id that belongs to neither timer must not raise an NMI.
  d->OnTimer(7);
  EXPECT_EQ(NmisAfterStep(d), before + 2);
}

TEST_F(TwoPcmTest, BankByteSpreadsOverTheFourChannelsByBoard) {
  // The channels hold their bank as a byte offset in steps of 128 KB, so shifting right by 17
  // gives the bank number.
  auto banks = [](ss007232* a, ss007232* b) {
    return std::vector<uint32_t>{a->GetChannel(0).bank >> 17, a->GetChannel(1).bank >> 17,
                                 b->GetChannel(0).bank >> 17, b->GetChannel(1).bank >> 17};
  };
  ASSERT_TRUE(StartAs("bottom9"));
  auto* b9 = driver<Bottom9Driver>();
  // 0xE4 is 11 10 01 00 in binary, so its two-bit fields from the low end are 0, 1, 2 and 3.
  // Bottom of the Ninth hands them out in chip order; Chequered Flag gives the low pair to chip 1
  // and the high pair to chip 0, hence 2, 3, 0, 1.
  cpumem_write8(0x9000, 0xE4);
  EXPECT_EQ(banks(b9->Get007232(0), b9->Get007232(1)), (std::vector<uint32_t>{0, 1, 2, 3}));
  ASSERT_TRUE(StartAs("chqflag"));
  auto* cf = driver<ChequeredFlagDriver>();
  cpumem_write8(0x9000, 0xE4);
  EXPECT_EQ(banks(cf->Get007232(0), cf->Get007232(1)), (std::vector<uint32_t>{2, 3, 0, 1}));
}

// Banks 2 and 3 lie past Bottom of the Ninth's 256 KB regions: a sample
// started there ends at once as silence, and nothing past the region is read.
TEST_F(TwoPcmTest, Bottom9BanksPastTheRegionPlaySilence) {
  // No byte has bit 7 set, so no end marker can stop the sample inside the region.
  std::vector<uint8_t> pcm(Bottom9Driver::kPcmSize, 0x7F);
  ASSERT_TRUE(StartAs("bottom9", {{"pcm.bin", pcm}}, {{"pcm1", "pcm.bin"}}));
  auto* d = driver<Bottom9Driver>();
  ss007232* chip = d->Get007232(0);
  // Bank 0 is the control: the same register writes must sound there, so silence in bank 3 comes
  // from the bank alone. Bank 3 starts at 3 * 0x20000 = 0x60000, past the region's 0x40000 bytes.
  for (int bank : {0, 3}) {
    SCOPED_TRACE(bank);
    cpumem_write8(0x9000, uint8_t(bank));
    cpumem_write8(0xA000, 0xFF);
    cpumem_write8(0xA001, 0x01);
    cpumem_write8(0xA002, 0x00);
    cpumem_write8(0xA003, 0x10);
    cpumem_write8(0xA00C, 0xFF);
    cpumem_read8(0xA005);  // key on
    std::vector<int16_t> left(64, 0), right(64, 0);
    void* outputs[2] = {left.data(), right.data()};
    chip->Render(outputs, 64, 2);
    const bool sounding = std::any_of(left.begin(), left.end(), [](int16_t v) { return v != 0; });
    EXPECT_EQ(sounding, bank == 0);
    EXPECT_EQ(chip->GetChannel(0).playing, bank == 0);
  }
}

TEST_F(TwoPcmTest, LatchCellKeepsTheCodeAfterTheLineIsCleared) {
  ASSERT_TRUE(StartAs("bottom9"));
  auto* d = driver<Bottom9Driver>();
  ASSERT_TRUE(d->Play(0x2A));
  EXPECT_EQ(d->GetLine(0), CPU_LINE_ASSERT);
  // The first bus read releases the line; the second shows that the code itself is not used up.
  EXPECT_EQ(cpumem_read8(0xD000), 0x2A);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);
  EXPECT_EQ(cpumem_read8(0xD000), 0x2A);
}

TEST_F(TwoPcmTest, ChequeredFlagLoadsAtRegionStartsAndPulsesTheNmiPerTimer) {
  const std::vector<uint8_t> pcm = boardtest::Pattern(0x1000, 5);
  ASSERT_TRUE(StartAs("chqflag", {{"pcm.bin", pcm}}, {{"pcm", "pcm.bin", 0x40000}}));
  auto* d = driver<ChequeredFlagDriver>();
  ASSERT_NE(d, nullptr);
  // The item's offset of 0x40000 is ignored: the data begins at byte 0 of the region.
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), d->GetPcm(0)));
  const uint8_t before = NmisAfterStep(d);
  d->OnTimer(1);
  EXPECT_EQ(NmisAfterStep(d), before + 1);
  d->OnTimer(2);
  EXPECT_EQ(NmisAfterStep(d), before + 2);
  // Play stores the code at 0xD000 and sets 0xE000 to 1. The interrupt line is already clear when
  // it returns, so no read is needed to release it.
  ASSERT_TRUE(d->Play(0x31));
  EXPECT_EQ(d->GetImage()[0xD000], 0x31);
  EXPECT_EQ(d->GetImage()[0xE000], 1);
  EXPECT_EQ(d->GetLine(0), CPU_LINE_CLEAR);  // a pulse
  // One byte sets both volumes of a channel: the high nibble 9 goes left and the low nibble 0xC
  // right.
  cpumem_write8(0xA01C, 0x9C);
  EXPECT_EQ(d->Get007232(0)->GetChannel(0).left, 9);
  EXPECT_EQ(d->Get007232(0)->GetChannel(0).right, 0xC);
}

}  // namespace
