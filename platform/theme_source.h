// What the system offers for following its dark app theme: whether it
// carries one at all, the theme library's entries, the apps-use-light-theme
// setting, high contrast, the calls that theme a window, and a watch on the
// setting's changes.
//
// The system source here is the desktop's (DesktopThemeSource below): the
// freedesktop settings portal's colour scheme on the session bus, and where
// no portal answers, the GTK setting. Tests install a source of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct DBusConnection;

namespace plat {

class Window;

class ThemeSource {
 public:
  virtual ~ThemeSource() = default;
  // The system can follow a dark app theme at all. By default: Windows 10
  // build 17763 or later, from GetVersion.
  virtual bool CarriesDarkMode();
  // Major, minor and build of the system; false when it has none to give.
  virtual bool GetVersion(int* /*major*/, int* /*minor*/, int* /*build*/) { return false; }
  // The four theme-library entries (refresh the colour policy, allow dark
  // for a window, preferred app mode, flush menu themes) all exist.
  virtual bool HasThemeEntries() { return false; }
  // The window-manager attribute call exists.
  virtual bool HasWindowAttribute() { return false; }
  virtual bool HighContrastOn() { return false; }
  // The 32-bit "AppsUseLightTheme" value; false when it cannot be read.
  virtual bool ReadAppsUseLightTheme(uint32_t* /*value*/) { return false; }

  virtual void RefreshColourPolicy() {}
  virtual void AllowDarkForWindow(Window* /*window*/, bool /*allow*/) {}
  virtual void SetPreferredAppMode(int /*mode*/) {}  // 2 dark, 3 light
  virtual void FlushMenuThemes() {}
  virtual void SetDarkAttribute(Window* /*window*/, uint32_t /*dark*/) {}
  virtual void SetVisualStyle(Window* /*window*/, const std::string& /*style*/) {}
  virtual void SendThemeChanged(Window* /*window*/) {}
  virtual void RedrawNow(Window* /*window*/) {}

  // From Watch on, `changed` is called with the setting's name
  // ("ImmersiveColorSet" for the app theme) each time the system's setting
  // changes, on a thread of the source's; Unwatch stops it before it
  // returns. A source without changes never calls it.
  using ChangeHandler = std::function<void(const std::string& setting)>;
  virtual void Watch(ChangeHandler /*changed*/) {}
  virtual void Unwatch() {}
};

// The name a change of the app theme is reported with.
inline constexpr const char* kAppThemeSetting = "ImmersiveColorSet";

// The desktop's colour scheme. First the freedesktop settings portal
// (org.freedesktop.portal.Settings on the session bus, namespace
// "org.freedesktop.appearance", key "color-scheme": 1 prefers dark, 2
// light, 0 says nothing); where no portal answers, or it has no preference,
// the GTK setting: "gtk-application-prefer-dark-theme" or a theme name
// ending in "-dark" in the settings.ini of GTK 3 or 4 (the user's over the
// system's), or a GTK_THEME of that kind. The system carries a dark theme
// when either source exists; "not available" only where neither does.
//
// The bus is the one DBUS_SESSION_BUS_ADDRESS names, else the user's bus
// socket in XDG_RUNTIME_DIR; none is started for the player. Watch follows
// the portal's SettingChanged signal and the settings files' changes. The
// window-theming calls have nothing to do here: the player draws its own
// menu bar in the colours dark mode gives it.
class DesktopThemeSource : public ThemeSource {
 public:
  DesktopThemeSource() = default;
  ~DesktopThemeSource() override;
  DesktopThemeSource(const DesktopThemeSource&) = delete;
  DesktopThemeSource& operator=(const DesktopThemeSource&) = delete;

  bool CarriesDarkMode() override;
  bool HasThemeEntries() override { return true; }
  bool ReadAppsUseLightTheme(uint32_t* value) override;
  void Watch(ChangeHandler changed) override;
  // Also forgets the bus, so that the next use reads the environment again.
  void Unwatch() override;

  // What the desktop prefers now.
  enum class Preference { kNone, kDark, kLight };
  struct Reading {
    bool portal = false;  // the portal answered
    bool gtk = false;     // a GTK setting exists
    Preference preference = Preference::kNone;
  };
  Reading Read();

 private:
  // The connection for calls, opened on first use (null: no bus).
  DBusConnection* CallConnection();
  void WatchLoop(ChangeHandler changed);
  void StopWatcher();

  std::mutex mutex_;
  DBusConnection* calls_ = nullptr;
  bool bus_tried_ = false;
  std::thread watcher_;
  std::atomic<bool> stop_{false};
  int wake_[2] = {-1, -1};  // the watcher's wake-up pipe
};

// The source in use: the system's unless a test set another (null restores
// the system's).
ThemeSource& theme_source();
void set_theme_source(ThemeSource* source);

}  // namespace plat
