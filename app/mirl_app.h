// The application object: start-up, the message loop and exit.
#pragma once

#include <memory>
#include <string>

#include "platform/library.h"

namespace app {

class CMainFrame;

class CMirlApp {
 public:
  CMirlApp();
  ~CMirlApp();

  // Start-up in the player's order; false ends the application.
  bool InitInstance(int argc, const char* const* argv);
  // Runs the window's loop until it closes (or quit_after_ms passes).
  int Run(uint32_t quit_after_ms = 0);
  // Frees the language library; destroys the sound task and the window.
  int ExitInstance();

  const std::string& profile_path() const { return profile_path_; }
  CMainFrame* frame() { return frame_.get(); }

 private:
  std::string profile_path_;
  plat::Library language_;
  std::unique_ptr<CMainFrame> frame_;
};

// The whole program: sets up headless drivers when there is no display,
// runs start-up, the loop and exit. MIRL_QUIT_AFTER_MS in the environment
// makes the loop end by itself after that many milliseconds; MIRL_SCRIPT
// runs a scripted session of keys and screenshots (app/input_script.h).
int mirl_main(int argc, const char* const* argv);

}  // namespace app
