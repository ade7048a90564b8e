// The CPS-1 demo title played by the program's own start-up, headless, on
// the dummy audio driver: a user's ini, title list and ROM folder, the title
// chosen and played with the keys, and the screen sampling and ticking on its
// own thread. Two screenshots of the offscreen back end, one while the tone
// sounds and one after it was stopped, are saved into the build tree.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "tests/support/headless_player.h"
#include "tests/support/user_setup.h"
#include "ui/screen.h"
#include "ui/sdl_display.h"

namespace {

// The logical screen as an opaque picture (keyed texels leave alpha 0 in
// the target; the window shows them black).
struct Shot {
  explicit Shot(SDL_Surface* surface) : s(surface) {
    if (!s) return;
    for (int y = 0; y < s->h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) row[x] |= 0xFF000000u;
    }
  }
  SDL_Surface* s = nullptr;
  ~Shot() {
    if (s) SDL_FreeSurface(s);
  }
  uint32_t at(int x, int y) const {
    const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }
  // Pixels of the rectangle that differ from the other shot's.
  int differing(const Shot& o, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += at(x, y) != o.at(x, y);
    return n;
  }
  int count(uint32_t colour, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += at(x, y) == colour;
    return n;
  }
};

TEST(Cps1Screen, MetersMoveWhileTheTitlePlays) {
  mirl_test::UserSetup user;
  // The YM2151's bars sink one pixel every 8 ticks while the key is held, so
  // the first shot has a wide moment to catch them on a busy machine.
  user.AddDemoTitle().Config("display_method", "1").Config("level_interval_kon", "8").Skin(MIRL_SKIN_DIR);
  mirl_test::HeadlessPlayer player(user.WriteIni());
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForTitles());
  ssScreen* screen = &player.screen();
  const ssSettings& settings = player.task().GetSettings();

  // "- all -", the demo, then "Tone" (the second code of its list).
  player.Key(SDLK_RETURN);
  player.Key(SDLK_RETURN);
  ASSERT_NE(player.task().GetReadyDriver(), nullptr) << player.task().GetDriverErrorText();
  player.Run(300);
  player.Key(SDLK_DOWN);
  player.Key(SDLK_RETURN);
  // The shown slot lies `buffer` slices (about half a second) behind; the
  // YM2151's bars sink from the key-on level, so the shot is taken as soon as
  // the shown slot carries the tone, from a frame painted at once.
  auto shown = [screen] { return screen->Level(screen->ShownSlot(), 0); };
  ASSERT_TRUE(player.RunUntil([&] { return shown().key != 0 && shown().left >= 8; }));
  screen->Paint();
  auto* display = static_cast<ssSdlDisplay*>(screen->GetBackEnd());
  Shot playing(display->surface().read_all());
  ASSERT_NE(playing.s, nullptr);
  player.Key(SDLK_p);  // stop: key off, voices stopped
  ASSERT_TRUE(player.RunUntil([&] { return shown().key == 0 && shown().left == 0 && shown().right == 0; }));
  screen->Paint();
  Shot silent(display->surface().read_all());
  ASSERT_NE(silent.s, nullptr);

  const std::string dir = MIRL_BINARY_DIR;
  EXPECT_EQ(IMG_SavePNG(playing.s, (dir + "/cps1_screen_playing.png").c_str()), 0);
  EXPECT_EQ(IMG_SavePNG(silent.s, (dir + "/cps1_screen_silent.png").c_str()), 0);

  // Row 0 is the YM2151's first channel: its level bars (y 4 to 8) show the
  // tone in the first shot only, and the keyboard row (y 9 to 21) changed
  // where the A of octave 4 was lit.
  const int x0 = settings.skin.pos_level;
  const uint32_t level_on = ((settings.skin.level_foreground & 0xFF) << 16) |
                            (settings.skin.level_foreground & 0xFF00) | (settings.skin.level_foreground >> 16);
  EXPECT_GT(playing.count(level_on, x0, 4, x0 + 176, 8), 0);
  EXPECT_EQ(silent.count(level_on, x0, 4, x0 + 176, 8), 0);
  EXPECT_GT(playing.differing(silent, 158, 9, 193, 21), 0);
  EXPECT_EQ(playing.differing(silent, 18, 9, 158, 21), 0);
  // The driver panel names the board.
  EXPECT_EQ(player.task().GetDriverInfo()->GetTitle(), "CAPCOM CPS-1");
}

}  // namespace
