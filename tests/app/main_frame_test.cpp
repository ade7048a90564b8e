/*
 * Drives the main frame through its public entry points (menu commands, focus changes, media keys,
 * SDL events, destruction) and checks what comes out the other side. In the fixture's tests a fake
 * screen stands behind the frame and writes the calls it gets as text into one log, which is
 * mostly compared whole, so an extra, missing or reordered call fails the test. The ini path and
 * the theme source are process-wide, so they are set before a frame is created and put back
 * afterwards. The window fitting, position parsing and edge snapping tests need no frame and run
 * tables of worked cases.
 */
#include "app/main_frame.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ui/frame_screen.h"
#include "app/resources.h"
#include "app/window_snap.h"
#include "platform/profile.h"
#include "platform/theme_source.h"
#include "ui/dark_mode.h"
#include "tests/platform/temp_dir.h"

namespace {

// Move and Paint leave no entry, so expected logs need not allow for them. Tests write mode and
// backend directly to choose what the frame is told.
struct FakeScreen : ssFrameScreen {
  std::vector<std::string> log;
  int mode = 0, backend = 1;
  bool full = false;
  void KeyDown(int vk) override { log.push_back("down " + std::to_string(vk)); }
  void KeyUp(int vk) override { log.push_back("up " + std::to_string(vk)); }
  void Char(unsigned ch) override { log.push_back("char " + std::to_string(ch)); }
  void Mouse(plat::MouseEvent, int x, int y) override {
    log.push_back("mouse " + std::to_string(x) + "," + std::to_string(y));
  }
  void Wheel(int d) override { log.push_back("wheel " + std::to_string(d)); }
  void Move(int, int) override {}
  void Paint(SDL_Renderer*, const plat::Rect&) override {}
  void OpenFile(const std::string& p) override { log.push_back("open " + p); }
  // Answers with the state after the flip: true on the first call, false on the second.
  bool ToggleFullScreen() override {
    full = !full;
    log.push_back("fullscreen");
    return full;
  }
  void SetLayout(int scale) override { log.push_back("layout " + std::to_string(scale)); }
  int GetMode() override { return mode; }
  int GetBackendKind() override { return backend; }
  void Back() override { log.push_back("back"); }
  void Forward() override { log.push_back("forward"); }
  void SelectSkin() override { log.push_back("skin"); }
};

class FrameTest : public ::testing::Test {
 protected:
  // The path is set before Create, so from then on no profile access reaches the user's own ini
  // file. A failed ASSERT here makes googletest skip the test body.
  void SetUp() override {
    plat::set_app_profile_path(t.file("mirl.ini"));
    ASSERT_TRUE(frame.Create());
    frame.set_screen(&screen);
  }
  void TearDown() override { plat::set_app_profile_path(""); }
  // The menu bar lies inside the SDL window, so its height is taken off to get the client area: an
  // 800 x 600 client sits in a window 600 plus the menu height tall.
  void client_size(int* w, int* h) {
    SDL_GetWindowSize(frame.window().sdl_window(), w, h);
    *h -= frame.window().menu_height();
  }
  TempDir t;
  app::CMainFrame frame;
  FakeScreen screen;
};

TEST_F(FrameTest, ScreenSizeCommandsResizeAndSwitchLayouts) {
  int w, h;
  client_size(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  frame.OnCommand(app::kCmdScreen2x);
  client_size(&w, &h);
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1200);
  frame.OnCommand(app::kCmdScreen1x);
  client_size(&w, &h);
  EXPECT_EQ(w, 800);
  screen.backend = 0;  // the DirectDraw-like back end keeps its 1x layout
  frame.OnCommand(app::kCmdScreen2x);
  EXPECT_EQ(frame.wanted_width(), 1600);
  // Three size commands, two layout calls: the last one, with backend 0, set the wanted width to
  // 1600 without a SetLayout.
  EXPECT_EQ(screen.log, (std::vector<std::string>{"layout 2", "layout 1"}));
}

TEST_F(FrameTest, OneTimesReturnsToWhereTheWindowWasBeforeTwoTimes) {
  frame.window().set_position(120, 80);
  frame.OnCommand(app::kCmdScreen2x);
  frame.OnCommand(app::kCmdScreen2x);  // again: still the 1x window's place
  frame.window().set_position(10, 5);   // the 2x window placed elsewhere
  frame.OnCommand(app::kCmdScreen1x);
  int x = 0, y = 0;
  // 10, 5 here would mean the 2x window's own place had been remembered instead of the one before
  // it.
  ASSERT_TRUE(frame.window().get_position(&x, &y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 80);
  // A 1x window moved and made 1x again stays where it is.
  frame.window().set_position(200, 150);
  // There is no 2x size to come back from now, so the 120, 80 remembered earlier must not be
  // applied again.
  frame.OnCommand(app::kCmdScreen1x);
  ASSERT_TRUE(frame.window().get_position(&x, &y));
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 150);
}

TEST(WindowFit, ATwoTimesClientAreaShrinksToTheUsableAreaInItsShape) {
  // 1600 x 1200 below a 20-pixel menu bar, framed by 1-pixel sides and
  // bottom and a 20-pixel title bar, on the usable areas of a few screens.
  // The room is the usable area less the frame and the menu bar.
  struct Case {
    plat::Rect usable;
    int w, h;  // the client area it gets
  };
  // For the second case the room is 768 - 20 - 1 - 20 = 727 high, and 727 * 4 / 3 = 969.3 gives a
  // width of 969. For the third, 1598 * 3 / 4 = 1198.5 gives a height of 1198: fractions are
  // dropped, so the result never exceeds the room.
  const Case cases[] = {
      {{0, 0, 1920, 1440}, 1600, 1200},    // room 1918 x 1399: it fits, unchanged
      {{0, 0, 1024, 768}, 969, 727},       // room 1022 x 727: the height limits
      {{0, 0, 1600, 2000}, 1598, 1198},    // room 1598 x 1959: the width limits
      {{100, 30, 1280, 1024}, 1278, 958},  // room 1278 x 983, away from the origin
  };
  const plat::WindowBorders borders{1, 20, 1, 1};
  for (const Case& c : cases) {
    const plat::Rect r = plat::fit_client_area(1600, 1200, 20, c.usable, borders);
    EXPECT_EQ(r.w, c.w) << c.usable.w << " x " << c.usable.h;
    EXPECT_EQ(r.h, c.h) << c.usable.w << " x " << c.usable.h;
    // The least client origin keeps the frame's left and top on the area.
    EXPECT_EQ(r.x, c.usable.x + 1);
    // The area's own offset carries through: the last case expects x = 100 + 1 = 101 and y = 30 +
    // 20 = 50.
    EXPECT_EQ(r.y, c.usable.y + 20);
  }
}

TEST_F(FrameTest, SizeAndSkinCommandsDoNothingInFullScreen) {
  frame.OnCommand(app::kCmdFullScreen);
  ASSERT_TRUE(frame.full_screen());
  frame.OnCommand(app::kCmdScreen2x);
  frame.OnCommand(app::kCmdScreen1x);
  frame.OnCommand(app::kCmdSelectSkin);
  EXPECT_EQ(frame.wanted_width(), 800);
  frame.OnCommand(app::kCmdFullScreen);
  EXPECT_FALSE(frame.full_screen());
  frame.OnCommand(app::kCmdSelectSkin);
  // The ignored commands show by their absence: no layout entries and no skin between the two
  // fullscreen ones. The width alone would not tell, since 2x followed by 1x ends at 800 anyway.
  EXPECT_EQ(screen.log, (std::vector<std::string>{"fullscreen", "fullscreen", "skin"}));
}

TEST_F(FrameTest, ReloadIsEnabledOnlyInSelectorMode) {
  EXPECT_TRUE(frame.IsCommandEnabled(app::kCmdReloadTitles));
  screen.mode = 1;
  EXPECT_FALSE(frame.IsCommandEnabled(app::kCmdReloadTitles));
  // Mode 1 takes away the reload only, not commands in general.
  EXPECT_TRUE(frame.IsCommandEnabled(app::kCmdWavOutput));
}

TEST_F(FrameTest, LosingFocusReleasesTheHeldPlayKeys) {
  frame.OnFocus(true);
  frame.OnFocus(false);
  // No key was pressed beforehand, so the four releases are sent without regard to what is down.
  // Gaining the focus logs nothing.
  EXPECT_EQ(screen.log, (std::vector<std::string>{"up 17", "up 83", "up 70", "up 68"}));
}

TEST_F(FrameTest, MediaKeysBecomeScreenKeys) {
  // A track change takes two key presses in this order, a move and then 13. No key-up entry
  // follows any of them.
  struct {
    plat::AppCommand cmd;
    std::vector<std::string> log;
  } cases[] = {
      {plat::AppCommand::BrowserBackward, {"back"}},
      {plat::AppCommand::BrowserForward, {"forward"}},
      {plat::AppCommand::VolumeMute, {"down 45"}},
      {plat::AppCommand::MediaNextTrack, {"down 40", "down 13"}},
      {plat::AppCommand::MediaPreviousTrack, {"down 38", "down 13"}},
      {plat::AppCommand::MediaStop, {"down 80"}},
      {plat::AppCommand::MediaPlayPause, {"down 80"}},
      {plat::AppCommand::MediaPlay, {"down 13"}},
  };
  for (auto& c : cases) {
    // The cases share one frame and screen, so the log must hold this command's calls alone.
    screen.log.clear();
    EXPECT_TRUE(frame.OnAppCommand(c.cmd));
    EXPECT_EQ(screen.log, c.log) << static_cast<int>(c.cmd);
  }
}

TEST_F(FrameTest, AcceleratorsReachTheFrameCommands) {
  // Hands the event straight to the window, past SDL's queue, so its effect is there when press
  // returns.
  auto press = [&](SDL_Keycode sym, uint16_t mod) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    frame.window().dispatch(ev);
  };
  press(SDLK_2, KMOD_LCTRL);
  EXPECT_EQ(frame.wanted_width(), 1600);
  press(SDLK_1, KMOD_RCTRL);
  EXPECT_EQ(frame.wanted_width(), 800);
  press(SDLK_k, KMOD_LCTRL);
  press(SDLK_RETURN, KMOD_LALT);
  EXPECT_TRUE(frame.full_screen());
  press(SDLK_x, 0);  // a plain key goes to the screen
  // The four accelerators leave no "down" entry, so they are consumed before the screen sees a
  // key. The plain x arrives as 88, the code of the capital letter.
  EXPECT_EQ(screen.log, (std::vector<std::string>{"layout 2", "layout 1", "skin", "fullscreen", "down 88"}));
}

TEST_F(FrameTest, DroppedFileGoesToTheScreen) {
  frame.window().accept_drops(true);
  SDL_Event ev{};
  ev.type = SDL_DROPFILE;
  // In SDL2 the receiver of a drop event releases the string with SDL_free, so it has to come from
  // SDL's allocator; a literal would not do.
  ev.drop.file = SDL_strdup("/music/song.nsf");
  frame.window().dispatch(ev);
  EXPECT_EQ(screen.log, (std::vector<std::string>{"open /music/song.nsf"}));
}

TEST_F(FrameTest, PositionIsSavedOnlyWhenAskedAndKeepsTheIniFile) {
  const std::string ini = "; my settings\n[config]\nsave_window=0\n\n[skin]\ndir=skin/blue\n";
  t.write("mirl.ini", ini);
  // Called directly, so the frame stays alive and can go through the saving step again with the
  // other setting.
  frame.OnDestroy();
  EXPECT_EQ(t.read("mirl.ini"), ini);
  t.write("mirl.ini", "; my settings\n[config]\nsave_window=1\n\n[skin]\ndir=skin/blue\n");
  frame.window().set_position(120, 80);
  frame.OnDestroy();
  int x = 0, y = 0;
  // The empty default does not parse, so a position that was never saved fails here.
  ASSERT_TRUE(app::parse_window_position(plat::profile_get_string("window", "position", ""), &x, &y));
  // rfind with position 0 tests for a prefix: the comment, blank line and older sections must
  // survive in place, with the new section appended. The prefix stops before the numbers, which
  // are left unchecked.
  EXPECT_EQ(t.read("mirl.ini").rfind("; my settings\n[config]\nsave_window=1\n\n[skin]\ndir=skin/blue\n[window]\nposition=", 0), 0u);
}

// A system with the dark app theme whose setting the test flips.
struct DarkSystem : plat::ThemeSource {
  uint32_t light = 0;
  bool high_contrast = false;
  bool GetVersion(int* major, int* minor, int* build) override {
    *major = 10;
    *minor = 0;
    *build = 19041;
    return true;
  }
  bool HasThemeEntries() override { return true; }
  bool HighContrastOn() override { return high_contrast; }
  bool ReadAppsUseLightTheme(uint32_t* value) override {
    *value = light;
    return true;
  }
};

TEST(FrameDarkMode, TheMenuBarFollowsTheAppThemeAfterTheSettingChange) {
  TempDir t;
  plat::set_app_profile_path(t.file("mirl.ini"));
  DarkSystem system;
  plat::set_theme_source(&system);
  {
    // The inner block destroys the frame while the theme source is still installed.
    app::CMainFrame frame;
    ASSERT_TRUE(frame.Create());
    // Dark from the start: the frame reads the theme when it is created.
    EXPECT_TRUE(frame.window().has_menu_colours());
    system.light = 1;
    frame.OnSettingChange("ImmersiveColorSet");
    EXPECT_FALSE(frame.window().has_menu_colours());
    system.light = 0;
    frame.OnSettingChange("ImmersiveColorSet");
    EXPECT_TRUE(frame.window().has_menu_colours());
    // light is still 0 here, so high contrast alone has to turn the dark colours off.
    system.high_contrast = true;
    frame.OnSettingChange("ImmersiveColorSet");
    EXPECT_FALSE(frame.window().has_menu_colours());
  }
  plat::set_theme_source(nullptr);
  {
    // The desktop's own source on a desktop with neither a settings portal
    // nor a GTK setting: the light look.
    const char* names[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                           "GTK_THEME"};
    // Holds copies, because the pointers from getenv may not outlive unsetenv. Variables that were
    // not set get no entry.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* n : names)
      if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
    for (const char* n : names) unsetenv(n);
    // Left unset, these two would fall back to the user's and the system's standard configuration
    // directories, and a real GTK setting could be found there.
    setenv("XDG_CONFIG_HOME", t.file("config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", t.file("config").c_str(), 1);
    {
      app::CMainFrame frame;
      ASSERT_TRUE(frame.Create());
      EXPECT_FALSE(frame.window().has_menu_colours());
    }
    for (const char* n : names) unsetenv(n);
    // Everything was unset just before, so a variable missing at the start ends up missing again,
    // not empty.
    for (const auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
  }
  plat::set_app_profile_path("");
}

TEST(WindowPosition, ParsesTwoIntegers) {
  struct {
    const char* text;
    bool ok;
    int x, y;
  } cases[] = {{"10,20", true, 10, 20}, {"-5,7", true, -5, 7}, {" 3, 4", true, 3, 4},
               {"", false, 0, 0},      {"10", false, 0, 0},  {"a,b", false, 0, 0}};
  for (auto& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(app::parse_window_position(c.text, &x, &y), c.ok) << c.text;
    // The outputs are compared only after a successful parse; what a failed one leaves in them is
    // not fixed here.
    if (c.ok) {
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(y, c.y);
    }
  }
}

}  // namespace

namespace {

TEST(WindowSnap, EdgesNearTheWorkAreaSnapRightAndBottomWinning) {
  const app::SnapRect work{0, 0, 1920, 1040};  // a task bar below
  // A snapped edge lands exactly on the work area's edge. A right edge at 1901 is 1920 - 1901 = 19
  // off, so left becomes 1101 + 19 = 1120. The 1910-wide window is 5 off on both sides, and right
  // winning gives 1920 - 1910 = 10. A bottom at 1030 is 10 off, so top becomes 430 + 10 = 440.
  struct {
    app::SnapRect window;
    int left, top;
  } cases[] = {
      {{100, 100, 900, 700}, 100, 100},      // far from every edge
      {{19, -19, 819, 581}, 0, 0},           // 19 pixels off: snaps
      {{20, 20, 820, 620}, 20, 20},          // 20 pixels off: stays
      {{1101, 300, 1901, 900}, 1120, 300},   // right edge 19 pixels off
      {{5, 300, 1915, 900}, 10, 300},        // left and right both close: right wins
      {{300, 430, 1100, 1030}, 300, 440},    // bottom edge close
      {{2000, 300, 2800, 900}, 2000, 300},   // beyond the work area
  };
  for (auto& c : cases) {
    int left = 0, top = 0;
    app::snap_position(c.window, work, app::snap_distance(96), &left, &top);
    EXPECT_EQ(left, c.left) << c.window.left << "," << c.window.top;
    EXPECT_EQ(top, c.top) << c.window.left << "," << c.window.top;
  }
  // Zero gives the same 20 pixels as 96 does in the cases above, and other values scale from
  // there: 20 * 144 / 96 = 30.
  EXPECT_EQ(app::snap_distance(0), 20);
  EXPECT_EQ(app::snap_distance(144), 30);
}

}  // namespace
