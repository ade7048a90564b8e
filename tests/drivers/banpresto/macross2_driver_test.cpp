// The Macross II board opened through the sound task as the player opens a
// title.
#include <gtest/gtest.h>

#include "cpu/env/cpumem.h"
#include "drivers/banpresto/banpresto_family.h"
#include "drivers/banpresto/macross2_driver.h"
#include "sound/chips/msm6295.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// Steps a 16-bit counter at 0xC000 forever; bank n of the code (16 KB at
// n x 0x4000) holds 0xC0 + n at its offset 0x2001, which 0xA001 shows.
std::vector<uint8_t> Program() {
  Image p(0x30000);
  p.emit({0xF3, 0x31, 0xF0, 0xDF, 0x2A, 0x00, 0xC0, 0x23, 0x22, 0x00, 0xC0, 0x18, 0xF7});
  for (size_t n = 1; n < 8; ++n) p.bytes[n * 0x4000 + 0x2001] = uint8_t(0xC0 + n);
  return p.bytes;
}

struct Macross2Test : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_banpresto);
    std::vector<uint8_t> pcm(0x100000, 0);
    // Phrases 5 and 100 of a bank at 0x20000: 256 bytes from 0x100.
    for (int phrase : {5, 100}) {
      uint8_t* e = pcm.data() + 0x20000 + phrase * 8;
      e[1] = 0x01, e[4] = 0x01, e[5] = 0xFF;
    }
    ASSERT_TRUE(StartTitle("banpresto", "macross2", "mac2fix", {{"prog.bin", Program()}, {"pcm.bin", pcm}},
                           {{"code", "prog.bin"}, {"pcm1", "pcm.bin"}, {"pcm2", "pcm.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  Macross2Driver* d() { return driver<Macross2Driver>(); }
};

TEST_F(Macross2Test, CodesBelow0x80RestartTheProgramFirst) {
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "MACROSS II");
  Render(0.05);
  ASSERT_GT(d()->GetCpu().ElapsedCycles(), 0u);
  ASSERT_TRUE(d()->Play(0x85));
  EXPECT_GT(d()->GetCpu().ElapsedCycles(), 0u);  // still running
  EXPECT_EQ(d()->GetLatch(), 0x85u);
  EXPECT_EQ(cpumem_read8(0xF000), 0x85);
  ASSERT_TRUE(d()->Play(0x05));
  EXPECT_EQ(d()->GetCpu().ElapsedCycles(), 0u);  // reset
  EXPECT_EQ(d()->GetCpu().GetRegister(1), 0);    // PC at the reset vector
  EXPECT_EQ(cpumem_read8(0xF000), 0x05);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(d()->GetLatch(), 0u);
}

TEST_F(Macross2Test, BankWindowAndItsHandlerAddresses) {
  // Bank 2 at first; 0xA000 answers 0xFF, the rest of its page is ROM.
  EXPECT_EQ(cpumem_read8(0xA001), 0xC2);
  EXPECT_EQ(cpumem_read8(0xA000), 0xFF);
  cpumem_write8(0xE001, 0x0D);  // bank 5
  EXPECT_EQ(cpumem_read8(0xA001), 0xC5);
  EXPECT_EQ(cpumem_read8(0xA000), 0xFF);
  cpumem_write8(0xE002, 0x01);  // ignored
  EXPECT_EQ(cpumem_read8(0xA001), 0xC5);
}

// Port 0x95 (bit 2 set: chip #2) with 0x12: 0x120000 mod 1 MB = 0x20000,
// for all 128 phrases.
TEST_F(Macross2Test, PhraseBankCoversAll128Phrases) {
  Macross2Driver::PortWrite(0x95, 0x12);
  int voice = 1;
  for (int phrase : {5, 100}) {
    Macross2Driver::PortWrite(0x88, uint8_t(0x80 | phrase));
    Macross2Driver::PortWrite(0x88, uint8_t(voice << 4));
    EXPECT_NE(d()->GetOki(1)->ReadStatus() & voice, 0) << phrase;
    voice <<= 1;
  }
  // Chip #1 keeps bank 0, where the table is empty.
  Macross2Driver::PortWrite(0x80, 0x80 | 5);
  Macross2Driver::PortWrite(0x80, 0x10);
  EXPECT_EQ(d()->GetOki(0)->ReadStatus() & 1, 0);
  EXPECT_EQ(Macross2Driver::PortRead(0x95), 0x12);
  EXPECT_EQ(Macross2Driver::PortRead(0x88), d()->GetOki(1)->ReadStatus());
}

}  // namespace
