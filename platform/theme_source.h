// What the system offers for following its dark app theme: its version, the
// theme library's entries, the apps-use-light-theme setting, high contrast,
// and the calls that theme a window. The desktop the player runs on here has
// no such service: the system source answers "not available" and the
// window keeps the light look. Tests install a source of their own.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

class Window;

class ThemeSource {
 public:
  virtual ~ThemeSource() = default;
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
};

// The source in use: the system's unless a test set another (null restores
// the system's).
ThemeSource& theme_source();
void set_theme_source(ThemeSource* source);

}  // namespace plat
