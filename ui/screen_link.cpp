#include "ui/screen_link.h"

#include <memory>
#include <mutex>

#include "core/sound_task.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "ui/screen.h"
#include "ui/screen_port.h"

namespace {
std::unique_ptr<ssScreen> g_screen;
std::unique_ptr<ssScreenPort> g_port;
}  // namespace

std::string ssResolveSkinDir(const std::string& dir) {
  if (dir.empty() || dir[0] == '/' || plat::is_directory(dir)) return dir;
  const std::string beside = plat::program_dir() + "/" + dir;
  return plat::is_directory(beside) ? beside : dir;
}

app::ssFrameScreen* ssStartScreen(plat::Window* window, ssSoundTask& task) {
  ssStopScreen();
  ssSettings& settings = task.GetSettings();
  const std::string dir = ssResolveSkinDir(settings.skin.dir);
  if (dir != settings.skin.dir) settings.LoadSkin(dir);
  auto screen = std::make_unique<ssScreen>();
  if (!screen->Init(window, &task)) {
    plat::message_box("device initialization failed.", "mirl");
    return nullptr;
  }
  g_screen = std::move(screen);
  g_port = std::make_unique<ssScreenPort>(g_screen.get(), &task);
  task.SetScreen(g_screen.get());
  {
    std::lock_guard<plat::CriticalSection> guard(task.GetMixingLock());
    ssSoundTaskHooks& hooks = task.GetHooks();
    ssScreen* s = g_screen.get();
    hooks.screen_rendered = [s] { s->NotifyRendered(); };
    hooks.screen_mode = [s](int mode) { s->SetMode(mode); };
    hooks.screen_active = [s](bool active) { s->SetActive(active); };
    hooks.screen_progress = [s](const std::string& text, int done, int total) {
      if (done == 0)
        s->BeginProgress(text, total);
      else
        s->SetProgress(done);
    };
    hooks.screen_show = [s](ssIfFolder* node, ssDriverConfig* entry) { s->ShowFolder(node, entry); };
    hooks.screen_title = [s](const std::string& text) { s->SetTitleText(text); };
    hooks.screen_open_file = [s, &task](const std::string& path) {
      std::lock_guard<plat::CriticalSection> mixing(task.GetMixingLock());
      std::lock_guard<plat::CriticalSection> draw(s->DrawLock());
      s->OpenFile(path);
    };
  }
  return g_port.get();
}

void ssStopScreen() {
  if (!g_screen) return;
  if (ssSoundTask* task = ssSoundTask::InstanceIfCreated()) {
    std::lock_guard<plat::CriticalSection> guard(task->GetMixingLock());
    ssSoundTaskHooks& hooks = task->GetHooks();
    hooks.screen_rendered = nullptr;
    hooks.screen_mode = nullptr;
    hooks.screen_active = nullptr;
    hooks.screen_progress = nullptr;
    hooks.screen_show = nullptr;
    hooks.screen_title = nullptr;
    hooks.screen_open_file = nullptr;
    if (task->GetScreen() == g_screen.get()) task->SetScreen(nullptr);
  }
  g_port.reset();
  g_screen.reset();
}

app::ssFrameScreen* ssCurrentScreenPort() { return g_port.get(); }
ssScreen* ssCurrentScreen() { return g_screen.get(); }
