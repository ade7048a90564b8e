// The X1 FM program played by the program's own start-up, headless on the
// dummy audio driver: a user's ini, title list and ROM folder, the title
// chosen and played with the keys, the sound thread stepping the driver
// through the variable step, and the stop key.
#include <SDL.h>
#include <gtest/gtest.h>

#include <mutex>

#include <string>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/sharp/x1_driver.h"
#include "tests/drivers/sharp/x1_fixture.h"
#include "tests/support/headless_player.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"

namespace {

TEST(X1Player, TitleChosenWithTheKeysPlaysAndStops) {
  mirl_test::UserSetup user;
  user.temp.mkdir("roms");
  ASSERT_TRUE(mirl_test::WriteZip(user.file("roms/x1demo.zip"),
                                  {{"prog.bin", x1test::OpmProgram()}, {"song5.bin", x1test::ToneSong()}}));
  user.temp.write("mirl.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gamelist>\n<game>\n  <name>X1 demo</name>\n"
                  "  <driver type=\"opm\">x1</driver>\n  <romlist archive=\"x1demo\">\n"
                  "    <rom type=\"code\" offset=\"0\">prog.bin</rom>\n"
                  "    <rom type=\"bgm\" offset=\"5\">song5.bin</rom>\n  </romlist>\n"
                  "  <titlelist>\n    <title code=\"0x05\">Tone</title>\n  </titlelist>\n</game>\n</gamelist>\n");
  user.Config("title_file", user.file("mirl.xml")).Config("data_dir", user.file("roms"));
  user.Skin(MIRL_SKIN_DIR);
  mirl_test::HeadlessPlayer player(user.WriteIni());
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForTitles());

  // "- all -", the title, then its first code.
  player.Key(SDLK_RETURN);
  player.Key(SDLK_RETURN);
  ASSERT_NE(player.task().GetReadyDriver(), nullptr) << player.task().GetDriverErrorText();
  auto* x1 = dynamic_cast<X1Driver*>(player.task().GetReadyDriver());
  ASSERT_NE(x1, nullptr);
  EXPECT_EQ(player.task().GetDriverInfo()->GetTitle(), "X1turboZ");
  player.Key(SDLK_RETURN);
  // The program took its song and keyed the YM2151: the register area, which
  // every variable step refreshes, shows the key code and the key-on.
  // The board runs on the sound thread: its memory is read under the mixing lock.
  const uint8_t* opm = x1->GetRegisterArea() + 0x100;
  auto locked = [&player](auto read) {
    std::lock_guard<plat::CriticalSection> guard(player.task().GetMixingLock());
    return read();
  };
  ASSERT_TRUE(player.RunUntil(
      [&] { return locked([&] { return x1->GetIo()[0] == 0 && opm[0x28] == 0x4A && opm[0x08] == 0x78; }); }));
  EXPECT_EQ(locked([&] { return x1->GetMemory()[0x4000]; }), x1test::ToneSong()[0]);
  auto counter = [&] { return locked([&] { return uint16_t(x1->GetMemory()[0x8000] | x1->GetMemory()[0x8001] << 8); }); };
  const uint16_t count = counter();
  player.Run(200);
  EXPECT_GT(counter(), count);

  player.Key(SDLK_p);  // stop: the program keys off and clears the command
  EXPECT_TRUE(player.RunUntil([&] { return locked([&] { return x1->GetIo()[0] == 0 && opm[0x08] == 0x00; }); }));
}

}  // namespace
