#include <gtest/gtest.h>

#include "drivers/deniam/deniam16b_driver.h"
#include "drivers/deniam/deniam_family.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym3812.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// A sample file 16 bytes over 1 MB whose phrase 1 plays only from the
// second 256 KB (the first entry ends before it starts); its last bytes
// count up from 0x01.
std::vector<uint8_t> Pcm() {
  Image p(0x100010, 0x88);
  p.at(0x00008).emit({0x00, 0x01, 0x00, 0x00, 0x00, 0x10});
  p.at(0x40008).emit({0x00, 0x04, 0x00, 0x00, 0x10, 0x00});
  for (int i = 0; i < 32; ++i) p.bytes[0x100010 - 32 + i] = static_cast<uint8_t>(i + 1);
  return p.bytes;
}

struct DeniamTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_deniam);
    // DI / JR $: the tests play the Z80's part through the ports.
    ASSERT_TRUE(StartTitle("deniam", "deniam16b", "logicpr2", {{"sound.bin", {0xF3, 0x18, 0xFE}}, {"pcm.bin", Pcm()}},
                           {{"code", "sound.bin"}, {"pcm", "pcm.bin"}}));
    ASSERT_NE(d(), nullptr);
  }
  Deniam16BDriver* d() { return driver<Deniam16BDriver>(); }
  static bool PhraseOnePlays() {
    deniam_port_write(5, 0x78);
    deniam_port_write(5, 0x81);
    deniam_port_write(5, 0x10);
    return (deniam_port_read(5) & 0x01) != 0;
  }
};

TEST_F(DeniamTest, PortSevenBanksThePhrasesAndReadsBack) {
  EXPECT_EQ(deniam_port_read(7), 0xFF);  // unwritten
  EXPECT_EQ(deniam_port_read(0x40), 0xFF);
  EXPECT_FALSE(PhraseOnePlays());
  const struct {
    uint8_t value;
    bool upper;
  } cases[] = {{0x40, true}, {0x00, false}, {0xBF, false}, {0xFF, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    deniam_port_write(7, c.value);
    EXPECT_EQ(deniam_port_read(7), c.value);
    EXPECT_EQ(PhraseOnePlays(), c.upper);
  }
}

TEST_F(DeniamTest, LatchAndStopCode) {
  ASSERT_TRUE(d()->Play(0x2C));
  EXPECT_EQ(deniam_port_read(1), 0x2C);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(deniam_port_read(1), 0xF1);
  deniam_port_write(2, 0x20);  // the YM3812: register select, then data
  deniam_port_write(3, 0x21);
  EXPECT_EQ(d()->GetOpl()->GetRegister(0x20), 0x21);
}

// The file's 16 bytes past 1 MB are not read; the rest is.
TEST_F(DeniamTest, OversizePcmFileIsCut) {
  const uint8_t* pcm = d()->GetPcm();
  EXPECT_EQ(pcm[Deniam16BDriver::kPcmSize - 16], 1);
  EXPECT_EQ(pcm[Deniam16BDriver::kPcmSize - 1], 16);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "DENIAM 16B");
}

}  // namespace
