// A new user's session with the built player: the set-up of user_setup.h
// with the demo title (an ini naming the title list and the ROM folder), the
// player started headless in that folder with its sound captured by SDL's
// disk audio driver, and the checks of what the user hears (the captured
// sound's spectrum) and sees (a screenshot of the window).
//
// The player takes its steps from MIRL_SCRIPT (keys, waits, screenshots;
// app/input_script.h). A session driven from outside (a command client)
// passes a script of waits and a screenshot and sends its commands meanwhile.
#pragma once

#include <string>
#include <vector>

#include "tests/support/audio_capture.h"
#include "tests/support/player_process.h"
#include "tests/support/screen_text.h"
#include "tests/support/user_setup.h"

namespace mirl_test {

class UserSession {
 public:
  UserSession() { setup.AddDemoTitle(); }

  std::string capture_file() const { return setup.file("capture.raw"); }
  std::string shot_file() const { return setup.file("shot.bmp"); }
  // The skin the player finds beside the program when the ini names none.
  static std::string skin_dir() {
    const std::string program = player_program();
    return program.substr(0, program.rfind('/')) + "/skin/default";
  }

  // Writes the ini and starts the player in the set-up's folder with the
  // script; it ends by itself after quit_after_ms at the latest.
  bool Start(const std::string& script, int quit_after_ms = 60000, std::vector<std::string> env = {}) {
    const std::string ini = setup.WriteIni();
    PlayerProcess::Options options;
    options.args = {"-ini", ini};
    options.cwd = setup.root();
    options.env = disk_audio_env(capture_file());
    options.env.push_back("MIRL_SCRIPT=" + script);
    options.env.push_back("MIRL_QUIT_AFTER_MS=" + std::to_string(quit_after_ms));
    options.env.insert(options.env.end(), env.begin(), env.end());
    return player.Start(options);
  }
  int Wait(int timeout_ms = 90000) { return player.Wait(timeout_ms); }

  // The sampling rate of the capture (the ini's, or the player's default).
  int rate = 44100;
  // The strongest frequency of the last n captured samples (0 when fewer
  // were captured).
  double HeardFrequency(size_t n = 16384) const {
    return dominant_frequency(read_capture_left(capture_file()), rate, n);
  }
  // Whether the screenshot shows text drawn as the screen's kind of text
  // (0 selector, 1 title line) with the default skin and face.
  bool Shows(const std::string& text, int kind) const {
    TextLook look;
    look.skin_dir = skin_dir();
    look.kind = kind;
    return screenshot_shows_text(shot_file(), text, look);
  }

  UserSetup setup;
  PlayerProcess player;
};

}  // namespace mirl_test
