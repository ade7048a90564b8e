// NSF and GBS titles through the program's own start-up, headless: a user's
// ini, title list and ROM folder with a zipped image, the title chosen and
// its first code played with the keys, the chip's channel view showing the
// tone the sound thread renders, and Stop ending the song.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/nintendo/nsf_driver.h"
#include "sound/chips/chip_levels.h"
#include "sound/chips/dmg.h"
#include "sound/chips/nes_apu.h"
#include "tests/players/nesgb/gbs_image.h"
#include "tests/players/nesgb/nsf_image.h"
#include "tests/support/headless_player.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"

namespace {

struct NsfHeadless : ::testing::Test {
  mirl_test::UserSetup user;

  // One game in the title list: the image zipped as `member` of "tunes".
  std::string Setup(const std::string& family, const std::string& type, const std::string& member,
                    const std::vector<uint8_t>& image) {
    const std::filesystem::path root(user.root());
    std::filesystem::create_directories(root / "roms");
    EXPECT_TRUE(mirl_test::WriteZip((root / "roms" / "tunes.zip").string(), {{member, image}}));
    const std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n<game>\n"
                             "  <name>Tunes</name>\n  <driver type=\"" + type + "\">" + family + "</driver>\n"
                             "  <romlist archive=\"tunes\">\n    <rom type=\"code\">" + member + "</rom>\n"
                             "  </romlist>\n  <titlelist>\n    <title code=\"0x00\">Song</title>\n"
                             "  </titlelist>\n</game>\n</gamelist>\n";
    std::ofstream((root / "mirl.xml").string()) << list;
    user.Config("title_file", (root / "mirl.xml").string()).Config("data_dir", (root / "roms").string());
    user.Skin(MIRL_SKIN_DIR);
    return user.WriteIni();
  }

  // Into "- all -", onto the game (its driver opens), then its first code.
  static NSFDriver* Choose(mirl_test::HeadlessPlayer& player) {
    player.Key(SDLK_RETURN);
    player.Key(SDLK_RETURN);
    return dynamic_cast<NSFDriver*>(player.task().GetReadyDriver());
  }
};

TEST_F(NsfHeadless, NsfTitlePlaysFromTheTitleList) {
  nsftest::NsfImage image;
  image.at(0x8000, nsftest::Writes({{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0xFD}, {0x4003, 0x00}}));
  image.at(0x8080, {nsftest::RTS});
  mirl_test::HeadlessPlayer player(Setup("nes", "nsf", "song.nsf", image.bytes()));
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForTitles());
  NSFDriver* driver = Choose(player);
  ASSERT_NE(driver, nullptr) << player.task().GetDriverErrorText();
  EXPECT_EQ(player.task().GetDriverInfo()->GetTitle(), "NES");
  ssNESAPU* chip = driver->GetNesChip();
  ASSERT_NE(chip, nullptr);
  player.Key(SDLK_RETURN);
  const uint8_t note = note_from_frequency(1789772.7272 / (16.0 * 254.0));
  ASSERT_TRUE(player.RunUntil([&] {
    const ssChannelInfo* c = chip->GetChannelInfo(0);
    return chip->IsPlaying() && c->status != 0 && c->note == note;
  }));
  player.Key(SDLK_p);
  ASSERT_TRUE(player.RunUntil([&] { return !chip->IsPlaying(); }));
}

TEST_F(NsfHeadless, GbsTitlePlaysFromTheTitleList) {
  mirl_test::HeadlessPlayer player(Setup("gb", "gbs", "song.gbs", gbstest::PulseImage().bytes()));
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForTitles());
  NSFDriver* driver = Choose(player);
  ASSERT_NE(driver, nullptr) << player.task().GetDriverErrorText();
  EXPECT_EQ(player.task().GetDriverInfo()->GetTitle(), "GAMEBOY");
  ssDMG* chip = driver->GetGbChip();
  ASSERT_NE(chip, nullptr);
  player.Key(SDLK_RETURN);
  const uint8_t note = note_from_frequency(gbstest::kPulseHz);
  ASSERT_TRUE(player.RunUntil([&] {
    const ssChannelInfo* c = chip->GetChannelInfo(0);
    return chip->IsPlaying() && c->status != 0 && c->note == note;
  }));
  player.Key(SDLK_p);
  ASSERT_TRUE(player.RunUntil([&] { return !chip->IsPlaying(); }));
}

}  // namespace
