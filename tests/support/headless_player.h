// The program's own start-up, headless and inside the test: the application
// object reads "-ini <path>" and starts exactly as the player does (driver
// families, the sound task with its settings and wiring, the window, the
// screen with its hooks, the first title reload). The test then drives the
// window's loop and presses keys through the window's event dispatch, as a
// user at the keyboard would.
#pragma once

#include <functional>
#include <memory>
#include <string>

class ssSoundTask;
class ssScreen;
namespace plat {
class Window;
}
namespace app {
class CMirlApp;
}

namespace mirl_test {

class HeadlessPlayer {
 public:
  explicit HeadlessPlayer(const std::string& ini_path);
  ~HeadlessPlayer();  // the application's exit
  HeadlessPlayer(const HeadlessPlayer&) = delete;
  HeadlessPlayer& operator=(const HeadlessPlayer&) = delete;

  // Whether start-up went through.
  bool started() const { return started_; }

  // Runs the window's loop for ms milliseconds.
  void Run(int ms);
  // Runs the loop until done() answers true; false after timeout_ms (at
  // least two minutes: a guard against a hang, not a deadline).
  bool RunUntil(const std::function<bool()>& done, int timeout_ms = 10000);
  // Runs the loop until the first title reload has shown its root.
  bool WaitForTitles(int timeout_ms = 10000);
  // A key (an SDL key code) pressed and released through the window.
  void Key(int sdl_key, bool shift = false);

  app::CMirlApp& app() { return *app_; }
  ssSoundTask& task();
  ssScreen& screen();
  plat::Window& window();

 private:
  std::unique_ptr<app::CMirlApp> app_;
  bool started_ = false;
};

}  // namespace mirl_test
