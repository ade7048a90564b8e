#include "app/player_link.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/settings.h"
#include "drivers/base/driver_registry.h"
#include "drivers/families/driver_families.h"
#include "platform/message_box.h"

#if MIRL_HAVE_SOUND_TASK
#include "core/catalogue.h"
#include "core/sound_task.h"
#include "core/record_hooks.h"
#include "core/s98_writer.h"
#include "platform/sync.h"
#include "core/wave_file.h"
#include "app/resources.h"
#include "ui/screen.h"
#include "ui/screen_link.h"
#endif

namespace app {

#if MIRL_HAVE_SOUND_TASK

void link_create_sound_task() {
  // The text faces are looked up while the window and the sound device start.
  ssPrefetchScreenFaces(ssSoundTask::GetInstance());
}
ssSettings& link_settings() { return ssSoundTask::GetInstance().GetSettings(); }
bool link_init_sound_task(plat::Window* window) {
  ssInstallS98Hooks();  // S98 logs read the task's settings and tick in emulated time
  ssSoundTask& task = ssSoundTask::GetInstance();
  if (!task.Init(window) || ssStartScreen(window, task) == nullptr) return false;
  ssCurrentScreen()->SetBanner(kAppTitle, kVersion);
  ssAttachDspHost(task);
  return true;
}
namespace {
std::mutex g_teardown;  // held while the task is destroyed

// The teardown lock for a thread that must not wait long for it (a signal's
// or a lost display's exit): tried every few milliseconds for up to 200 ms.
// A plain mutex tried in a loop rather than a timed one, whose timed lock
// (pthread_mutex_clocklock) ThreadSanitizer does not see, so that it took
// every later unlock for an unlock of a free mutex.
bool try_lock_teardown(std::unique_lock<std::mutex>& guard) {
  for (int i = 0; i < 40; ++i) {
    if (guard.try_lock()) return true;
    plat::sleep_ms(5);
  }
  return guard.try_lock();
}

void close_recordings(ssSoundTask& task) {
  // The sound thread writes both inside the mixing lock, which it gives up
  // for a moment between pieces of a slice: tried often, for 300 ms at most,
  // so that one stuck in a driver is not waited for long.
  plat::CriticalSection& mixing = task.GetMixingLock();
  bool locked = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (!(locked = mixing.try_lock()) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  task.GetWaveRecorder().Close();
  S98Writer::CloseAllOpen();
  if (locked) mixing.unlock();
}
}  // namespace

void link_close_recordings_for_exit() {
  std::unique_lock<std::mutex> guard(g_teardown, std::defer_lock);
  if (!try_lock_teardown(guard)) return;
  if (ssSoundTask* task = ssSoundTask::InstanceIfCreated()) {
    close_recordings(*task);
    // The exit skips the task's destruction, which joins the title reload.
    task->GetCatalogue().JoinEndedReload();
  }
}

bool link_waiting_for_command_client() {
  return ssSoundTask::IsStoppingCommandServer() || ssSoundTask::CommandClientAttached();
}

void link_cancel_title_reload() {
  // Not while the task is being destroyed (which cancels it itself).
  std::unique_lock<std::mutex> guard(g_teardown, std::defer_lock);
  if (!try_lock_teardown(guard)) return;
  if (ssSoundTask* task = ssSoundTask::InstanceIfCreated()) task->GetCatalogue().CancelReload();
}

void link_destroy_sound_task() {
  std::lock_guard<std::mutex> guard(g_teardown);
  if (ssSoundTask* task = ssSoundTask::InstanceIfCreated()) task->GetCatalogue().CancelReload();
  if (ssSoundTask* task = ssSoundTask::InstanceIfCreated()) close_recordings(*task);
  ssStopScreen();
  if (ssSoundTask* task = ssSoundTask::InstanceIfCreated()) {
    ssDetachDspHost(*task);  // the hook is cleared under the mixing lock before the plug-in quits
    ssSoundTask::DestroyInstance();
  }
}
ssFrameScreen* link_screen() { return ssCurrentScreenPort(); }
void link_toggle_wav_output() { ssSoundTask::GetInstance().GetWaveRecorder().ToggleWaveOutput(); }
bool link_wav_output_on() {
  ssSoundTask* task = ssSoundTask::InstanceIfCreated();
  return task && task->GetWaveRecorder().IsWaveOutputOn();
}

#else

// Until the sound task is built, the settings are loaded here and output is
// not opened.
namespace {
ssSettings& local_settings() {
  static ssSettings settings;
  return settings;
}
bool g_loaded = false;
}  // namespace

void link_create_sound_task() {
  if (!g_loaded) local_settings().Load();
  g_loaded = true;
}
ssSettings& link_settings() { return local_settings(); }
bool link_init_sound_task(plat::Window*) { return true; }
void link_destroy_sound_task() {}
void link_close_recordings_for_exit() {}
void link_cancel_title_reload() {}
bool link_waiting_for_command_client() { return false; }
// Without the sound task there is no recorder: the switch stays off.
void link_toggle_wav_output() {}
bool link_wav_output_on() { return false; }
ssFrameScreen* link_screen() { return nullptr; }

#endif


// Title reload on the catalogue's own thread.
void link_reload_titles(bool forced) {
#if MIRL_HAVE_SOUND_TASK
  ssSoundTask::GetInstance().ReloadTitles(forced);
#else
  (void)forced;
#endif
}


bool link_titles_shown() {
#if MIRL_HAVE_SOUND_TASK
  ssSoundTask* task = ssSoundTask::InstanceIfCreated();
  if (!task) return false;
  ssCatalogue& catalogue = task->GetCatalogue();
  return catalogue.GetGeneration() > 0 && !catalogue.IsReloading();
#else
  return true;
#endif
}

void link_register_drivers() { ssRegisterProgramDrivers(); }

bool link_write_driver_list(const std::string& path) {
  ssRegisterProgramDrivers();
  if (ssDriverRegistry::GetInstance().WriteDriverList(path)) return true;
  // Start-up goes on; the user who asked for the list learns why it is not there.
  std::fprintf(stderr, "mirl: the driver list could not be written to %s\n", path.c_str());
  return false;
}

}  // namespace app
