#include "tests/support/headless_player.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/input_script.h"
#include "app/main_frame.h"
#include "app/mirl_app.h"
#include "app/player_link.h"
#include "core/sound_task.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "ui/screen.h"
#include "ui/screen_link.h"

namespace mirl_test {

HeadlessPlayer::HeadlessPlayer(const std::string& ini_path) : app_(std::make_unique<app::CMirlApp>()) {
  // No one is there to close a message box.
  plat::set_headless(true);
  const char* argv[] = {"mirl", "-ini", ini_path.c_str()};
  started_ = app_->InitInstance(3, argv);
}

HeadlessPlayer::~HeadlessPlayer() { app_->ExitInstance(); }

void HeadlessPlayer::Run(int ms) {
  if (started_) window().pump(static_cast<uint32_t>(ms));
}

bool HeadlessPlayer::RunUntil(const std::function<bool()>& done, int timeout_ms) {
  // The timeout only guards against a hang: on a loaded machine (CI runs
  // several tests at once on two cores) the sound thread and the title reload
  // can take many times their usual time, so none is shorter than two minutes.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 120000));
  // The loop draws what the player asks to draw, as the player's own loop
  // does: a wait is no reason for extra frames.
  const auto begun = std::chrono::steady_clock::now();
  while (!done()) {
    if (!started_) return false;
    if (std::chrono::steady_clock::now() >= end) {
      const auto ran = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - begun);
      ADD_FAILURE() << "the player's loop ran " << ran.count()
                    << " s, its wait's bound, without reaching what the test waited for";
      return false;
    }
    window().pump(10, false);
  }
  return true;
}

bool HeadlessPlayer::WaitForTitles(int timeout_ms) {
  if (!RunUntil(&app::link_titles_shown, timeout_ms)) return false;
  // What the reload handed to the window's thread (the new root) runs now.
  window().pump(20);
  return true;
}

void HeadlessPlayer::Key(int sdl_key, bool shift) {
  if (started_) app::press_key(window(), sdl_key, shift);
}

ssSoundTask& HeadlessPlayer::task() { return ssSoundTask::GetInstance(); }
ssScreen& HeadlessPlayer::screen() { return *ssCurrentScreen(); }
plat::Window& HeadlessPlayer::window() { return app_->frame()->window(); }

}  // namespace mirl_test
