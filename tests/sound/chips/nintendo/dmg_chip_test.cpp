// The Game Boy chip class over the engine: songs, silence outside them, the
// stereo render and the channel view its sound-register hook keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/sound_task.h"
#include "players/nesgb/gbs_player.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/dmg.h"
#include "tests/players/nesgb/gbs_image.h"

namespace {

// The sampling rate goes into the global sound settings before the chip is constructed, and each
// test gets its own chip, so no register view carries over between tests.
struct DmgChipTest : ::testing::Test {
  std::unique_ptr<ssDMG> chip;
  void SetUp() override {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
    chip = std::make_unique<ssDMG>();
  }
  void TearDown() override { chip.reset(); }
  bool Init(const std::vector<uint8_t>& bytes) { return chip->Init(bytes.data(), uint32_t(bytes.size()), 44100); }
  // Room for two samples a frame, filled with 0x5555 first: a frame that Render leaves unwritten
  // then fails the checks for zero.
  std::vector<int16_t> Render(unsigned frames) {
    std::vector<int16_t> out(2 * frames, 0x5555);
    void* outputs[1] = {out.data()};
    chip->Render(outputs, frames, 1);
    return out;
  }
  // Feeds one register write straight to the view, with no song running. The index k counts from
  // NR10, so 7 is NR22, 18 is NR43 and 21 is NR51.
  void Hook(uint32_t k, uint8_t v) { ssDMG::Hook(k, v, chip.get()); }
  const ssChannelInfo& Ch(int i) { return *chip->GetChannelInfo(i); }
};

TEST_F(DmgChipTest, SongsRenderStereoAndSilenceOutside) {
  ASSERT_TRUE(Init(gbstest::PulseImage().bytes()));
  EXPECT_EQ(chip->GetChannelCount(), 4);
  EXPECT_STREQ(Ch(0).name, "DMG SQUARE 1");
  EXPECT_STREQ(Ch(3).name, "DMG NOISE");
  EXPECT_EQ(chip->GetChannelInfo(4), nullptr);
  EXPECT_EQ(chip->GetOutputFormat(0), SS_OUTPUT_STEREO16);
  for (int16_t v : Render(1000)) ASSERT_EQ(v, 0);
  chip->StartSong(0);
  const std::vector<int16_t> out = Render(4410);
  int peak = 0;
  for (int16_t v : out) peak = std::max(peak, std::abs(int(v)));
  EXPECT_GT(peak, 1000);
  // The init's writes reached the view: square 1 keyed, routed to both sides.
  EXPECT_EQ(Ch(0).status & 0x7F, 0x7F);
  EXPECT_EQ(Ch(0).levels[0], 120);
  EXPECT_EQ(chip->GetImage()[0x16], 0x80);
  chip->StopSong();
  for (int16_t v : Render(1000)) ASSERT_EQ(v, 0);
}

TEST_F(DmgChipTest, RefusedImagesInstallNoHook) {
  std::vector<uint8_t> cut = gbstest::PulseImage().bytes();
  // 0x40 bytes is less than a GBS header, which takes 0x70.
  cut.resize(0x40);
  EXPECT_FALSE(Init(cut));
  EXPECT_FALSE(Init(std::vector<uint8_t>(4, 'G')));
  EXPECT_EQ(chip->GetMuteMask(), 0u);
}

TEST_F(DmgChipTest, RoutingShowsAsPan) {
  ASSERT_TRUE(Init(gbstest::PulseImage().bytes()));
  struct Case {
    uint8_t nr51;
    uint8_t pan;
    uint32_t flags;
  };
  // Square 1 owns bit 0 (right) and bit 4 (left) of NR51. With neither bit set the view shows the
  // centre, the same as with both. The noise channel's bits 3 and 7 are clear in all four values,
  // so its pan has to stay at 10.
  for (const Case& c : {Case{0x11, 10, 0x8088}, Case{0x01, 19, 0x8008}, Case{0x10, 1, 0x8080},
                        Case{0x00, 10, 0x8088}}) {
    Hook(21, c.nr51);
    EXPECT_EQ(Ch(0).pan, c.pan) << int(c.nr51);
    EXPECT_EQ(Ch(0).flags, c.flags) << int(c.nr51);
    EXPECT_EQ(Ch(3).pan, 10) << int(c.nr51);
  }
}

TEST_F(DmgChipTest, NotesAndLevels) {
  ASSERT_TRUE(Init(gbstest::PulseImage().bytes()));
  // NR43 with ratio 0 counts as 0.5.
  Hook(18, 0x30);
  EXPECT_EQ(Ch(3).note, note_from_frequency(524288.0 / 0.5 / 16.0));
  Hook(18, 0x22);
  // 0x22 is shift 2 and ratio 2: 524288 / 2 / 2^(2+1) = 32768 Hz.
  EXPECT_EQ(Ch(3).note, note_from_frequency(524288.0 / 2.0 / 8.0));
  // Square 2 at frequency register 1750.
  Hook(8, 0xD6);
  Hook(9, 0x86);
  // The two writes combine to 0x6D6 = 1750, and 2048 - 1750 = 298, about 440 Hz. Bit 7 of the
  // second write is the trigger; the same write without it shows the channel as keyed off.
  EXPECT_EQ(Ch(1).note, note_from_frequency(4194304.0 / (32.0 * 298.0)));
  EXPECT_EQ(Ch(1).status, 255);
  Hook(9, 0x06);
  EXPECT_EQ(Ch(1).status, 0x80);
  // NR32: a level equal to the shown one does not key again.
  Hook(12, 0x20);
  EXPECT_EQ(Ch(2).levels[0], 110);
  EXPECT_EQ(Ch(2).status, 255);
  // Cleared by hand, because a second key-on would otherwise look the same as the first.
  chip->GetChannelInfo(2)->status = 0;
  Hook(12, 0x20);
  EXPECT_EQ(Ch(2).status, 0);
  Hook(12, 0x00);
  EXPECT_EQ(Ch(2).levels[0], 0);
  // The high nibble of NR22 is the envelope's start volume: 10 shows as 10 x 8 = 80.
  Hook(7, 0xA0);
  EXPECT_EQ(Ch(1).levels[0], 80);
}

}  // namespace
