// A real X server for tests of the built player's window: an Xvfb server of
// its own on a free display, xdotool to find windows and press keys as a
// user does, and xwd to take what the server shows as a BMP screenshot.
// Tests skip when Xvfb, xdotool, xwd or xwininfo is not installed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mirl_test {

class XDisplay {
 public:
  XDisplay() = default;
  ~XDisplay();  // ends the server it started
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Empty when the tools are there; else which one is missing.
  static std::string MissingTools();

  // Starts a server with one screen of width x height at 24 bits; false
  // when it does not come up within a few seconds.
  bool Start(int width = 1024, int height = 768);
  // Ends the server now, as a crashed or closed X session does.
  void Stop();
  // "DISPLAY=:N", for the player's environment.
  std::string DisplayEnv() const { return "DISPLAY=:" + std::to_string(number_); }
  // The environment entries that make the player draw on this server.
  std::vector<std::string> PlayerEnv() const { return {DisplayEnv(), "SDL_VIDEODRIVER=x11"}; }

  // The first mapped window whose name matches the regular expression (and,
  // when pid > 0, that belongs to that process), polled until timeout_ms;
  // empty when none appears.
  std::string FindWindow(const std::string& name_regex, int timeout_ms, pid_t pid = 0) const;
  // Whether the window is still mapped.
  bool WindowShown(const std::string& id) const;
  // Gives the window the keyboard focus and presses the keys (xdotool key
  // names: "Down", "Return"), one after another.
  bool Keys(const std::string& id, const std::string& keys) const;
  // The window's position and size on the screen.
  bool Geometry(const std::string& id, int* x, int* y, int* w, int* h) const;
  // The window as the server shows it, written as a BMP file.
  bool Screenshot(const std::string& id, const std::string& bmp_path) const;

  // Runs an X tool on this display; its standard output, false when it
  // fails.
  bool Run(const std::string& command, std::string* out = nullptr) const;

 private:
  pid_t pid_ = -1;
  int number_ = -1;
};

// Converts an XWD file (ZPixmap, 24 or 32 bits per pixel, as xwd writes
// for a true-colour window) to a BMP file.
bool xwd_to_bmp(const std::string& xwd_path, const std::string& bmp_path);

}  // namespace mirl_test
