#include <gtest/gtest.h>

#include "drivers/atlus/atlus_family.h"
#include "drivers/atlus/blazeon_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/atlus/blazeon_fixture.h"
#include "tests/drivers/board_fixture.h"
#include "tests/sound/chips/signal.h"

namespace {


// KC 4Ah is A4: 440 Hz at 3.579545 MHz, scaled to the board's 4 MHz.
constexpr double kToneHz = 440.0 * 4000000.0 / 3579545.0;

using atlustest::Program;

using atlustest::Pcm;

struct BlazeOnTest : boardtest::BoardTest {
  void SetUp() override {
    SetUpBoard(&ssRegisterFamily_atlus);
    MakeArchive("blazefix", {{"sound.bin", Program()}, {"pcm.bin", Pcm()}});
  }
  bool StartAs(const char* type) {
    ssSoundTask::DestroyInstance();
    Entry("atlus", type, "blazefix", {{"code", "sound.bin"}, {"pcm", "pcm.bin", 0x1234}});
    return Start();
  }
  BlazeOnDriver* d() { return driver<BlazeOnDriver>(); }
};

TEST_F(BlazeOnTest, CodeKeysTheNoteAndStopSilences) {
  ASSERT_TRUE(StartAs("blazeon"));
  ASSERT_NE(d(), nullptr);
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "BLAZEON");
  EXPECT_EQ(d()->GetOki(), nullptr);
  EXPECT_EQ(sigtest::PeakToPeak(Render(0.1)), 0.0);

  ASSERT_TRUE(d()->Play(0x10));
  Render(0.05);
  const std::vector<double> tone = Render(0.5);
  EXPECT_GT(sigtest::AcRms(tone), 100.0);
  EXPECT_NEAR(sigtest::PeakFrequency(tone, Rate(), 16384, 50.0), kToneHz, kToneHz * 0.01);

  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(BlazeOnDriver::PortRead(0x0006), 0x00);
  Render(0.3);  // key off with release rate 15
  EXPECT_LT(sigtest::AcRms(Render(0.1)), sigtest::AcRms(tone) * 0.001);
}

TEST_F(BlazeOnTest, WingForceBanksTheWindowsUpperHalf) {
  ASSERT_TRUE(StartAs("wingforc"));
  EXPECT_EQ(task().GetDriverInfo()->GetTitle(), "WING FORCE");
  ASSERT_TRUE(InMixer(d()->GetOki()));
  // The sample item went to the start despite its offset; the window shows
  // PCM bytes 0x00000-0x3FFFF.
  EXPECT_EQ(d()->GetWindow()[0x00000], 0x10);
  EXPECT_EQ(d()->GetWindow()[0x20000], 0x11);
  struct Case {
    uint8_t value;
    uint8_t upper;
  } cases[] = {{0, 0x11}, {2, 0x13}, {1, 0x12}, {3, 0x12}, {0xFF, 0x12}};
  for (const Case& c : cases) {
    BlazeOnDriver::PortWrite(0x0C, c.value);
    EXPECT_EQ(d()->GetWindow()[0x20000], c.upper) << int(c.value);
    EXPECT_EQ(d()->GetWindow()[0x3FFFF], c.upper) << int(c.value);
    EXPECT_EQ(d()->GetWindow()[0x1FFFF], 0x10);
  }

  ASSERT_TRUE(d()->Play(0x42));
  BlazeOnDriver::PortWrite(0x0306, 0x77);  // the program's own write keeps the latch
  EXPECT_EQ(BlazeOnDriver::PortRead(0x0006), 0x42);
  ASSERT_TRUE(d()->Stop());
  EXPECT_EQ(BlazeOnDriver::PortRead(0x0006), 0x01);

  // Other ports hold what the program wrote; unwritten ones read 0xFF.
  EXPECT_EQ(BlazeOnDriver::PortRead(0x20), 0xFF);
  BlazeOnDriver::PortWrite(0x20, 0x5A);
  EXPECT_EQ(BlazeOnDriver::PortRead(0x20), 0x5A);
  EXPECT_EQ(BlazeOnDriver::PortRead(0x0A) & 0xF0, 0xF0);
}

}  // namespace
