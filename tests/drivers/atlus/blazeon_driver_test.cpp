#include <gtest/gtest.h>

#include "drivers/atlus/atlus_family.h"
#include "drivers/atlus/blazeon_driver.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/catalogue_play.h"
#include "tests/sound/chips/signal.h"

namespace {

using boardtest::Image;

// KC 4Ah is A4: 440 Hz at 3.579545 MHz, scaled to the board's 4 MHz.
constexpr double kToneHz = 440.0 * 4000000.0 / 3579545.0;

// Sound program. YM2151 writes go through 0100h (register in B, value in C).
//   0000  DI / LD SP,0DFF0h / IM 1 / JR $
//   0066  NMI: PUSH AF / PUSH BC / IN A,(06h) / OR A / JR Z,off / CP 10h /
//         CALL Z,0200h / JR done / off: CALL 0300h / done: POP BC / POP AF / RETN
//   0100  LD A,B / OUT (02h),A / LD A,C / OUT (03h),A / RET
//   0200  channel 0, algorithm 7, only C2 sounding, KC 4Ah, key on
//   0300  key off channel 0
std::vector<uint8_t> Program() {
  Image p(0x10000);
  auto opm = [&](uint8_t reg, uint8_t value) { p.emit({0x01, value, reg, 0xCD, 0x00, 0x01}); };
  p.emit({0xF3, 0x31, 0xF0, 0xDF, 0xED, 0x56, 0x18, 0xFE});
  p.at(0x0066).emit({0xF5, 0xC5, 0xDB, 0x06, 0xB7, 0x28, 0x07, 0xFE, 0x10, 0xCC, 0x00, 0x02, 0x18, 0x03, 0xCD, 0x00,
                     0x03, 0xC1, 0xF1, 0xED, 0x45});
  p.at(0x0100).emit({0x78, 0xD3, 0x02, 0x79, 0xD3, 0x03, 0xC9});
  p.at(0x0200);
  opm(0x20, 0xC7);
  opm(0x60, 0x7F);
  opm(0x68, 0x7F);
  opm(0x70, 0x7F);
  opm(0x58, 0x01);
  opm(0x78, 0x00);
  opm(0x98, 0x1F);
  opm(0xF8, 0x0F);
  opm(0x28, 0x4A);
  opm(0x30, 0x00);
  opm(0x08, 0x78);
  p.emit({0xC9});
  p.at(0x0300);
  opm(0x08, 0x00);
  p.emit({0xC9});
  return p.bytes;
}

// Four 128 KB pages, page n filled with 0x10 + n.
std::vector<uint8_t> Pcm() {
  std::vector<uint8_t> pcm(0x80000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(0x10 + i / 0x20000);
  return pcm;
}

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

// The board as the player reaches it: from the catalogue, with its code
// chosen on the screen.
TEST(BlazeOnCatalogue, CodeFromTheTitleListKeysTheNote) {
  boardtest::ExpectCatalogueTone({.family = "atlus", .type = "blazeon", .archive = "blazecat",
                                  .members = {{"sound.bin", Program()}, {"pcm.bin", Pcm()}},
                                  .roms = {{"code", "sound.bin"}, {"pcm", "pcm.bin", 0x1234}}, .code = 0x10},
                                 {.hz = kToneHz});
}

}  // namespace
