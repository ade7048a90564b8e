// Dark mode following the desktop, through the program's own start-up: a
// private session bus with a small settings portal whose colour scheme the
// test switches, the GTK setting where no portal runs, and a desktop with
// neither; the menu bar of the window is looked at in a screenshot.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_frame.h"
#include "app/mirl_app.h"
#include "platform/theme_source.h"
#include "platform/window.h"
#include "tests/support/fake_portal.h"
#include "tests/support/headless_player.h"
#include "tests/support/user_setup.h"

namespace {

using mirl_test::HeadlessPlayer;
using mirl_test::UserSetup;

// Environment variables set for the test's lifetime and restored after.
class ScopedEnv {
 public:
  void Set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    Apply(name, value);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Apply(it->first, it->second);
  }

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A desktop with no bus and settings only where the test writes them.
void IsolateDesktop(ScopedEnv& env, UserSetup& user) {
  user.temp.mkdir("config");
  user.temp.mkdir("system");
  user.temp.mkdir("runtime");
  env.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  env.Set("XDG_RUNTIME_DIR", user.file("runtime"));
  env.Set("XDG_CONFIG_HOME", user.file("config"));
  env.Set("XDG_CONFIG_DIRS", user.file("system"));
  env.Set("GTK_THEME", std::nullopt);
}

void WriteGtkSettings(UserSetup& user, const std::string& lines) {
  user.temp.mkdir("config/gtk-3.0");
  user.temp.write("config/gtk-3.0/settings.ini", "[Settings]\n" + lines);
}

// The brightness (0-255) of the menu bar's middle, right of its labels, in
// a screenshot of the window.
int MenuBarBrightness(HeadlessPlayer& player, const std::string& shot) {
  plat::Window& window = player.app().frame()->window();
  if (!window.save_screenshot(shot)) return -1;
  SDL_Surface* s = SDL_LoadBMP(shot.c_str());
  if (!s) return -1;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!rgb) return -1;
  const int x = rgb->w - 20, y = window.menu_height() / 2;
  const uint32_t p = static_cast<const uint32_t*>(rgb->pixels)[y * (rgb->pitch / 4) + x];
  SDL_FreeSurface(rgb);
  return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
}

class DesktopTheme : public ::testing::Test {
 protected:
  void SetUp() override {
    user.AddDemoTitle();
    IsolateDesktop(env, user);
  }
  bool Dark(HeadlessPlayer& player) { return player.app().frame()->window().has_menu_colours(); }
  // Runs the window until the bar is dark (or light), as the desktop says.
  bool BecomesDark(HeadlessPlayer& player, bool dark) {
    return player.RunUntil([&] { return Dark(player) == dark; });
  }

  UserSetup user;
  ScopedEnv env;
};

TEST_F(DesktopTheme, ThePortalsColourSchemeTurnsTheMenuBarDarkAndBackWhileThePlayerRuns) {
  mirl_test::PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  mirl_test::FakePortal portal(bus.address(), 1);
  ASSERT_TRUE(portal.serving());
  env.Set("DBUS_SESSION_BUS_ADDRESS", bus.address());
  // A GTK setting that says light: the portal's answer counts first.
  WriteGtkSettings(user, "gtk-application-prefer-dark-theme=0\n");

  HeadlessPlayer player(user.WriteIni());
  ASSERT_TRUE(player.started());
  EXPECT_TRUE(Dark(player)) << "dark from the start";
  EXPECT_GT(portal.reads(), 0);
  const int dark = MenuBarBrightness(player, user.file("dark.bmp"));

  portal.SetColorScheme(2);
  ASSERT_TRUE(BecomesDark(player, false)) << "the change signal was not followed";
  const int light = MenuBarBrightness(player, user.file("light.bmp"));
  EXPECT_GE(dark, 0);
  EXPECT_LT(dark, 0x50);
  EXPECT_GT(light, 0xB0);

  portal.SetColorScheme(1);
  EXPECT_TRUE(BecomesDark(player, true));
  // No preference: the GTK setting decides.
  portal.SetColorScheme(0);
  EXPECT_TRUE(BecomesDark(player, false));
}

TEST_F(DesktopTheme, WithoutAPortalTheGtkSettingDecidesAndItsChangeIsFollowed) {
  WriteGtkSettings(user, "gtk-theme-name=Adwaita-dark\n");
  HeadlessPlayer player(user.WriteIni());
  ASSERT_TRUE(player.started());
  EXPECT_TRUE(Dark(player));
  WriteGtkSettings(user, "gtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=false\n");
  EXPECT_TRUE(BecomesDark(player, false));
  WriteGtkSettings(user, "gtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=1\n");
  EXPECT_TRUE(BecomesDark(player, true));
}

TEST_F(DesktopTheme, ADesktopWithNeitherSourceKeepsTheLightLook) {
  HeadlessPlayer player(user.WriteIni());
  ASSERT_TRUE(player.started());
  EXPECT_FALSE(Dark(player));
  EXPECT_GT(MenuBarBrightness(player, user.file("light.bmp")), 0xB0);
}

// What the desktop's source makes of the GTK settings with no portal: the
// user's file over the system's, GTK_THEME over both, "not available" with
// none of them.
TEST_F(DesktopTheme, GtkSettingsAndTheirOrder) {
  using Preference = plat::DesktopThemeSource::Preference;
  struct Case {
    const char* system;  // the system's settings.ini lines (null: no file)
    const char* user;    // the user's
    const char* gtk_theme;
    bool found;
    Preference expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, false, Preference::kNone},
      {nullptr, "gtk-application-prefer-dark-theme = true\n", nullptr, true, Preference::kDark},
      {nullptr, "gtk-theme-name=Adwaita\n", nullptr, true, Preference::kLight},
      {"gtk-theme-name=Breeze-Dark\n", nullptr, nullptr, true, Preference::kDark},
      {"gtk-application-prefer-dark-theme=1\n", "gtk-application-prefer-dark-theme=0\n", nullptr, true,
       Preference::kLight},
      {nullptr, "gtk-theme-name=Adwaita\n", "Adwaita:dark", true, Preference::kDark},
      {nullptr, "[Other]\ngtk-application-prefer-dark-theme=1\n", nullptr, false, Preference::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system ? c.system : "-") + " / " + (c.user ? c.user : "-"));
    ScopedEnv local;
    local.Set("GTK_THEME", c.gtk_theme ? std::optional<std::string>(c.gtk_theme) : std::nullopt);
    user.temp.mkdir("system/gtk-3.0");
    user.temp.mkdir("config/gtk-3.0");
    user.temp.write("system/gtk-3.0/settings.ini", c.system ? std::string("[Settings]\n") + c.system : "");
    // A user file of its own section only, where the case has none.
    user.temp.write("config/gtk-3.0/settings.ini", c.user ? (c.user[0] == '[' ? std::string(c.user)
                                                                              : "[Settings]\n" + std::string(c.user))
                                                          : "");
    plat::DesktopThemeSource source;
    const plat::DesktopThemeSource::Reading r = source.Read();
    EXPECT_FALSE(r.portal);
    EXPECT_EQ(r.gtk, c.found);
    EXPECT_EQ(r.preference, c.expected);
    EXPECT_EQ(source.CarriesDarkMode(), c.found);
    uint32_t light = 7;
    EXPECT_EQ(source.ReadAppsUseLightTheme(&light), c.found);
    if (c.found) {
      EXPECT_EQ(light, c.expected == Preference::kDark ? 0u : 1u);
    }
  }
}

}  // namespace
