// The CPS-1 demo title played through the real sound task on the dummy audio
// driver, with the screen sampling and ticking on its own thread: two
// screenshots of the offscreen back end, one while the tone sounds and one
// after it was silenced, saved into the build tree.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/capcom/capcom_family.h"
#include "platform/window.h"
#include "titles/driver_config.h"
#include "ui/screen.h"
#include "ui/screen_link.h"
#include "ui/sdl_display.h"

namespace {

// Paints every 16 ms, as the window's paint messages would after the screen
// thread's invalidations, for `ms` milliseconds or until `done` answers true
// (false when it never did).
template <typename F>
bool PaintUntil(ssScreen* screen, int ms, F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    screen->Paint();
    if (done()) {
      screen->Paint();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return false;
}
void PaintFor(ssScreen* screen, int ms) {
  PaintUntil(screen, ms, [] { return false; });
}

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
  ssSoundTask::DestroyInstance();
  plat::Window window;
  ASSERT_TRUE(window.create("mirl", 800, 600, nullptr));
  ssUnZip::SetSearchDirs({std::string(MIRL_FIXTURES_DIR) + "/cps1/"});
  ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  registry.Clear();
  ssRegisterFamily_capcom(registry);

  ssSoundTask& task = ssSoundTask::GetInstance();
  ssSettings& settings = task.GetSettings();
  settings.LoadSkin(MIRL_SKIN_DIR);
  settings.display_method = 1;
  // The YM2151's bars sink one pixel every 8 ticks while the key is held, so
  // the first shot has a wide moment to catch them on a busy machine.
  settings.level_interval_kon = 8;
  ASSERT_TRUE(task.Init(&window));
  ssDriverInfo panel;
  task.SetDriverInfo(&panel);
  ASSERT_NE(ssStartScreen(&window, task), nullptr);
  ssScreen* screen = ssCurrentScreen();

  ssDriverConfig entry;
  entry.name = "CPS-1 demo";
  entry.driver = "capcom";
  entry.driverType = "cps1";
  entry.archive = "cps1demo";
  entry.roms = {{"code", 0, 0, "sound.bin"}, {"pcm", 0, 0, "phrases.bin"}};
  entry.AddTitle(0x10, "Tone");
  ASSERT_TRUE(task.OpenDriver(&entry));
  screen->ShowFolder(&entry, &entry);
  PaintFor(screen, 300);
  ASSERT_NE(task.GetDriver(), nullptr);
  ASSERT_TRUE(task.GetDriver()->Play(0x10));
  // The shown slot lies `buffer` slices (about half a second) behind; the
  // YM2151's bars sink from the key-on level, so the shot is taken as soon as
  // the shown slot carries the tone.
  auto shown = [screen] { return screen->Level(screen->ShownSlot(), 0); };
  ASSERT_TRUE(PaintUntil(screen, 10000, [&] { return shown().key != 0 && shown().left >= 8; }));

  auto* display = static_cast<ssSdlDisplay*>(screen->GetBackEnd());
  Shot playing(display->surface().read_all());
  ASSERT_NE(playing.s, nullptr);
  ASSERT_TRUE(task.GetDriver()->Play(0xF0));  // key off, voices stopped
  ASSERT_TRUE(PaintUntil(screen, 10000, [&] { return shown().key == 0 && shown().left == 0 && shown().right == 0; }));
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
  EXPECT_EQ(panel.GetTitle(), "CAPCOM CPS-1");

  ssStopScreen();
  task.SetDriverInfo(nullptr);
  ssSoundTask::DestroyInstance();
  ssUnZip::SetSearchDirs({});
  window.destroy();
}

}  // namespace
