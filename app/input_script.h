// A scripted session for runs without anyone at the keyboard (demonstration
// runs, checks of the whole program): MIRL_SCRIPT in the environment lists
// steps that the player carries out once its first title reload has shown
// the selector. Keys go through the window's own event dispatch, so they
// take the path a key from the keyboard takes.
//
// Steps, separated by blanks:
//   NAME          a key by its SDL name ("Down", "Return", "Space", "P", "0"),
//                 pressed and released; "Shift+NAME" with Shift held,
//                 "Ctrl+NAME" with Ctrl held (the menu's accelerators)
//   wait:MS       a pause of MS milliseconds
//   shot:PATH     the window saved as a BMP file
//   quit          the window closes, as from its close button
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace plat {
class Window;
}

namespace app {

struct ScriptStep {
  enum Kind { kKey, kWait, kShot, kQuit } kind = kKey;
  int sdl_key = 0;  // SDL key code of a key step
  bool shift = false;
  bool ctrl = false;
  int ms = 0;
  std::string path;
};

// Presses and releases a key (an SDL key code) through the window's event
// dispatch, as the loop hands on a key from the keyboard; with shift the
// keyboard state holds Shift (with ctrl, Ctrl) meanwhile. On the window's
// thread.
void press_key(plat::Window& window, int sdl_key, bool shift = false, bool ctrl = false);

// The steps of a script; a step that does not parse is left out and named
// in errors (one line each).
std::vector<ScriptStep> parse_script(const std::string& text, std::string* errors);

class ssInputScript {
 public:
  ssInputScript() = default;
  ~ssInputScript() { Stop(); }
  ssInputScript(const ssInputScript&) = delete;
  ssInputScript& operator=(const ssInputScript&) = delete;

  // Runs the steps on a thread of its own once ready() answers true; each
  // key and shot is carried out on the window's thread, in order.
  void Start(plat::Window* window, std::vector<ScriptStep> steps, std::function<bool()> ready);
  // Ends the run (the window's loop may have ended already).
  void Stop();
  bool finished() const { return finished_.load(); }

 private:
  void Run(std::vector<ScriptStep> steps, std::function<bool()> ready);
  // Posts fn to the window's thread and waits until it ran; false when the
  // run was stopped first.
  bool OnWindow(std::function<void()> fn);
  void Pause(int ms);

  plat::Window* window_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
};

// Starts the script of MIRL_SCRIPT, if any, on the window; ready() tells
// when the selector shows the first title list. Parse errors go to standard
// error.
void start_env_script(ssInputScript& script, plat::Window* window, std::function<bool()> ready);

}  // namespace app
