#include <gtest/gtest.h>

#include "drivers/capcom/capcom_family.h"
#include "drivers/capcom/sf1_driver.h"
#include "sound/chips/msm5205.h"
#include "tests/drivers/board_fixture.h"

namespace {

using boardtest::Image;

// Sound program: DI / LD SP,0CF00h / JR $, and an NMI handler that counts
// at 0xC000 and copies the latch 0xC800 to 0xC001:
//   0066  PUSH AF / LD A,(0C000h) / INC A / LD (0C000h),A /
//         LD A,(0C800h) / LD (0C001h),A / POP AF / RETN
std::vector<uint8_t> Program() {
  Image p(0x10000);
  p.emit({0xF3, 0x31, 0x00, 0xCF, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0x3A, 0x00, 0xC0, 0x3C, 0x32, 0x00, 0xC0, 0x3A, 0x00, 0xC8, 0x32, 0x01, 0xC0, 0xF1,
                     0xED, 0x45});
  return p.bytes;
}

// A "code2" ROM told apart by its bytes at 0x246 and 0x248, ADPCM data
// elsewhere.
std::vector<uint8_t> Code2(uint8_t at_246, uint8_t at_248) {
  std::vector<uint8_t> rom(0x40000, 0x17);
  rom[0x246] = at_246;
  rom[0x248] = at_248;
  return rom;
}

struct Sf1Test : boardtest::BoardTest {
  void SetUp() override { SetUpBoard(&ssRegisterFamily_capcom); }
  bool StartWith(uint8_t at_246, uint8_t at_248) {
    ssSoundTask::DestroyInstance();
    MakeArchive("sf1fix", {{"sound.bin", Program()}, {"voice.bin", Code2(at_246, at_248)}});
    Entry("capcom", "sf1", "sf1fix", {{"code", "sound.bin"}, {"code2", "voice.bin"}});
    return Start();
  }
  Sf1Driver* d() { return driver<Sf1Driver>(); }
  // Seconds the MSM5205 plays after a code, to 10 ms.
  double PlayingFor(int code) {
    EXPECT_TRUE(d()->Play(code));
    double t = 0;
    while (d()->GetAdpcm()->IsPlaying(0) && t < 3.0) {
      Render(0.01);
      t += 0.01;
    }
    return t;
  }
};

TEST_F(Sf1Test, SampleCodesPlayTheRecognisedTable) {
  ASSERT_TRUE(StartWith(0x39, 0x40));
  EXPECT_EQ(d()->GetSampleTable(), Sf1Driver::kTableA);
  EXPECT_TRUE(InMixer(d()->GetAdpcm()));
  // Entry 5: bytes 3061-5383, 2322 bytes of two nibbles at 4 kHz.
  const double entry5 = 2322 * 2 / 4000.0;
  EXPECT_NEAR(PlayingFor(0x85), entry5, 0.02);
  EXPECT_NEAR(PlayingFor(0xC5), entry5, 0.02);  // only bits 0-5 count
  EXPECT_EQ(PlayingFor(0x80), 0.0);             // entry 0 is empty

  ASSERT_TRUE(StartWith(0xA6, 0x9A));
  EXPECT_EQ(d()->GetSampleTable(), Sf1Driver::kTableC);
  EXPECT_EQ(PlayingFor(0xAF), 0.0);  // table C has 46 entries
  EXPECT_NEAR(PlayingFor(0x85), (4531 - 2112) * 2 / 4000.0, 0.02);

  ASSERT_TRUE(StartWith(0x38, 0x41));
  EXPECT_EQ(d()->GetSampleTable(), Sf1Driver::kTableB);
  EXPECT_NEAR(PlayingFor(0x89), (14495 - 12445) * 2 / 4000.0, 0.02);  // B's own entry 9
}

TEST_F(Sf1Test, UnknownCode2LeavesNoMsm5205) {
  ASSERT_TRUE(StartWith(0x39, 0x41));
  EXPECT_EQ(d()->GetSampleTable(), Sf1Driver::kNoTable);
  EXPECT_FALSE(InMixer(d()->GetAdpcm()));
  ASSERT_TRUE(d()->Play(0x85));
  EXPECT_FALSE(d()->GetAdpcm()->IsPlaying(0));
}

TEST_F(Sf1Test, SoundCodesGoToTheLatchWithAnNmi) {
  ASSERT_TRUE(StartWith(0x39, 0x40));
  EXPECT_EQ(d()->GetRam()[0], 0);  // no NMI in the boot run
  ASSERT_TRUE(d()->Play(0x12));
  Render(0.2);
  EXPECT_EQ(d()->GetRam()[0x800], 0x12);
  EXPECT_EQ(d()->GetRam()[0], 1);
  EXPECT_EQ(d()->GetRam()[1], 0x12);
  ASSERT_TRUE(d()->Stop());
  Render(0.2);
  EXPECT_EQ(d()->GetRam()[0], 2);
  EXPECT_EQ(d()->GetRam()[1], 0x00);
  // Only the YM2151 is decoded in the handler range.
  EXPECT_EQ(Sf1Driver::ReadHandler(0xD000), 0xFFu);
  EXPECT_EQ(Sf1Driver::ReadHandler(0xE002), 0xFFu);
}

}  // namespace
