#include "app/mirl_app.h"

#include <SDL.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "app/ini_file.h"
#include "app/input_script.h"
#include "app/main_frame.h"
#include "app/player_link.h"
#include "app/resources.h"
#include "core/settings.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/signals.h"
#include "platform/theme_source.h"

namespace app {

CMirlApp::CMirlApp() = default;

CMirlApp::~CMirlApp() { ExitInstance(); }

bool CMirlApp::InitInstance(int argc, const char* const* argv) {
  const CommandLine cl = parse_command_line(argc, argv);
  link_register_drivers();
  if (cl.list) link_write_driver_list("drivers.xml");

  const std::string cur = plat::current_dir(), exe = plat::program_dir();
  profile_path_ = choose_ini_file(cl.ini, cur, exe, plat::program_name());
  if (const std::string note = missing_ini_note(cl.ini, profile_path_, cur, exe); !note.empty())
    std::fprintf(stderr, "mirl: %s\n", note.c_str());
  plat::set_app_profile_path(profile_path_);

  // Creating the sound task loads the settings.
  link_create_sound_task();
  const ssSettings& settings = link_settings();

  // The process DPI-awareness requests have no counterpart here: the window
  // is drawn pixel for pixel, so dpi_aware and dpi_awareness are not applied.

  // A language library, when one loads, is held for the run; the player's
  // own texts stay in use ("default" names no library and fails silently).
  if (!settings.language.empty()) language_.load(settings.language);

  frame_ = std::make_unique<CMainFrame>();
  if (!frame_->Create()) {
    // The window's cause goes on a second line.
    const std::string& cause = frame_->window().error();
    plat::message_box(cause.empty() ? std::string("device initialization failed.")
                                    : "device initialization failed.\n" + cause,
                      kAppName);
    frame_.reset();
    return false;
  }

  if (!link_init_sound_task(&frame_->window())) return false;

  if (settings.startup_screen_size == 1) frame_->OnCommand(kCmdScreen1x);
  if (settings.startup_screen_size == 2) frame_->OnCommand(kCmdScreen2x);

  frame_->window().accept_drops(true);
  frame_->window().show();

  link_reload_titles(false);
  return true;
}

int CMirlApp::Run(uint32_t quit_after_ms) {
  if (!frame_) return 1;
  return frame_->window().run(quit_after_ms);
}

int CMirlApp::ExitInstance() {
  // No box is shown any more: a title reload waiting for one goes on, so
  // that the exit below does not wait for it in vain.
  plat::release_message_box_thread();
  // The threads that draw into the window stop before the window goes.
  plat::theme_source().Unwatch();
  link_destroy_sound_task();
  if (frame_) {
    frame_->window().destroy();
    frame_.reset();
  }
  language_.free();
  return 0;
}

namespace {

// Headless machines get SDL's offscreen video and dummy audio drivers, unless
// the user chose drivers.
void choose_headless_drivers() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((display && *display) || (wayland && *wayland)) return;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// ---- Termination signals ------------------------------------------------------
//
// SIGTERM, SIGINT and SIGHUP end the player as a quit does: the window's loop
// is asked to end and the exit closes the recordings (exit status 0). A player
// that has not ended in time (a modal box on the window's thread, a thread
// that does not return) closes its WAV and S98 files whole and exits at once
// with 128 + the signal, so that a signal never waits longer than about a
// second and a half. One wait is kept: the command server's for a client
// still attached, which it names and which ends when the client lets go or
// dies; a second signal ends that wait too. It is kept from the signal on
// while a client is attached, however long the exit takes to reach it.
constexpr auto kSignalGrace = std::chrono::milliseconds(1200);

std::mutex g_exit_mutex;
std::condition_variable g_exit_done;
bool g_exited = false;              // the normal exit has finished
plat::Window* g_quit_window = nullptr;  // the loop a signal ends
std::atomic<int> g_signal{0};

void on_termination_signal(int signal) {
  const bool first = g_signal.exchange(signal) == 0;
  {
    std::unique_lock<std::mutex> lock(g_exit_mutex);
    if (first && g_quit_window) g_quit_window->quit();
    if (first) link_cancel_title_reload();
    if (first && g_exit_done.wait_for(lock, kSignalGrace, [] { return g_exited; })) return;
    bool waited_for_client = false;
    while (first && !g_exited && link_waiting_for_command_client() && plat::termination_signal_count() == 1) {
      waited_for_client = true;
      g_exit_done.wait_for(lock, std::chrono::milliseconds(20));
    }
    // The rest of the exit after a client's wait gets the grace again.
    const auto rest = waited_for_client ? kSignalGrace : std::chrono::milliseconds(300);
    if (first && g_exit_done.wait_for(lock, rest, [] { return g_exited; })) return;
    if (g_exited) return;
  }
  std::fprintf(stderr, "mirl: ended by signal %d\n", signal);
  link_close_recordings_for_exit();
  std::fflush(nullptr);
  _exit(128 + signal);
}

// The X server went away (or closed the connection): nothing can be shown
// any more. The recordings are closed whole and the player exits with 1 at
// once, as a signal's forced exit does.
void on_display_lost() {
  std::fputs("mirl: the connection to the display was lost\n", stderr);
  link_close_recordings_for_exit();
  std::fflush(nullptr);
}

void set_quit_window(plat::Window* window) {
  std::lock_guard<std::mutex> lock(g_exit_mutex);
  g_quit_window = window;
  if (window && g_signal.load() != 0) window->quit();
}

void mark_exited() {
  std::lock_guard<std::mutex> lock(g_exit_mutex);
  g_exited = true;
  g_exit_done.notify_all();
}

uint32_t quit_after_ms() {
  const char* v = std::getenv("MIRL_QUIT_AFTER_MS");
  if (!v || !*v) return 0;
  char* end = nullptr;
  unsigned long ms = std::strtoul(v, &end, 10);
  if (end == v || ms == 0) return 0;
  return ms > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

}  // namespace

int mirl_main(int argc, const char* const* argv) {
  plat::keep_freed_memory();
  // The player takes the termination signals itself (SDL would only queue a
  // quit event, which a modal box never reads).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  plat::watch_termination_signals(&on_termination_signal);
  choose_headless_drivers();
  const uint32_t quit_after = quit_after_ms();
  // A run that ends by itself has no one to close a message box.
  if (quit_after) plat::set_headless(true);
  int rc = 0;
  {
    CMirlApp app;
    if (app.InitInstance(argc, argv)) {
      plat::on_display_connection_lost(&on_display_lost);
      ssInputScript script;
      start_env_script(script, &app.frame()->window(), &link_titles_shown);
      set_quit_window(&app.frame()->window());
      rc = app.Run(quit_after);
      set_quit_window(nullptr);
      script.Stop();
    } else {
      rc = 1;
    }
    app.ExitInstance();
  }
  SDL_Quit();
  mark_exited();
  plat::stop_watching_termination_signals();
  return rc;
}

}  // namespace app
