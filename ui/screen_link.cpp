#include "ui/screen_link.h"

#include <functional>
#include <memory>
#include <mutex>

#include "core/catalogue.h"
#include "core/message_log.h"
#include "core/sound_task.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "ui/screen.h"
#include "ui/screen_port.h"
#include "ui/sdl_display.h"

namespace {
std::unique_ptr<ssScreen> g_screen;
std::unique_ptr<ssScreenPort> g_port;
unsigned g_serial = 0;  // counts the screens started, so a late post finds its own

// The title reload runs on a thread of its own. Its switch to the message
// log and its progress lines reach the screen at once (under the screen's
// draw lock); the switch back to the selector and the new root reach it on
// the window's thread, together, so that no key walks the selector between
// them and none runs while the root changes.
void InstallCatalogueHooks(plat::Window* window, ssSoundTask& task, ssScreen* s) {
  const unsigned serial = g_serial;
  ssSoundTask* t = &task;
  auto on_ui = [window, serial](std::function<void(ssScreen*)> fn) {
    if (!window) {
      if (ssScreen* screen = ssCurrentScreen()) fn(screen);
      return;
    }
    window->post([fn = std::move(fn), serial] {
      if (ssScreen* screen = ssCurrentScreen(); screen && g_serial == serial) fn(screen);
    });
  };
  ssCatalogueHooks hooks;
  hooks.screen_mode = [s] { return s->GetMode(); };
  hooks.set_screen_mode = [s, on_ui](int mode) {
    if (mode != 0)
      s->SetMode(mode);
    else
      on_ui([mode](ssScreen* screen) { screen->SetMode(mode); });
  };
  hooks.add_message = [s](const std::string& text) { s->AddMessage(text); };
  // The root is taken when the screen shows it: a later reload may have
  // replaced the one this reload built.
  hooks.show_folder = [t, on_ui](ssFolder*) {
    on_ui([t](ssScreen* screen) {
      std::shared_ptr<ssFolder> root = t->GetFolderTree();
      screen->ShowFolder(root.get(), nullptr);
    });
  };
  // The box the reader's problems go to; when the title list itself is
  // missing (a first run), the full path looked for follows on a line of its
  // own, so that a new user knows where to put one.
  hooks.show_warning = [t](const std::string& errors) {
    plat::message_box(ssTitleListWarningText(errors, t->GetSettings().title_file), "mirl:WARNING",
                      plat::MessageKind::Warning);
  };
  task.GetCatalogue().SetHooks(std::move(hooks));
}

}  // namespace

std::string ssTitleListWarningText(const std::string& errors, const std::string& title_file) {
  if (title_file.empty() || (plat::path_exists(title_file) && !plat::is_directory(title_file))) return errors;
  std::string text = errors;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (!text.empty() && text.back() != '\n') text += "\n";
  return text + plat::full_path(title_file);
}

std::string ssDefaultSkinDir() { return plat::program_dir() + "skin/default"; }

std::string ssResolveSkinDir(const std::string& dir) {
  if (dir.empty() || dir[0] == '/' || plat::is_directory(dir)) return dir;
  const std::string beside = plat::program_dir() + dir;  // the program's folder ends in "/"
  return plat::is_directory(beside) ? beside : dir;
}

void ssPrefetchScreenFaces(ssSoundTask& task) { ssSdlDisplay::PrefetchFaces(task.GetSettings().font); }

ssFrameScreen* ssStartScreen(plat::Window* window, ssSoundTask& task) {
  ssStopScreen();
  ssSettings& settings = task.GetSettings();
  const std::string dir = ssResolveSkinDir(settings.skin.dir);
  if (dir != settings.skin.dir) settings.LoadSkin(dir);
  std::string skin_warning;
  auto screen = std::make_unique<ssScreen>();
  if (!screen->Init(window, &task)) {
    // The cause goes on a second line below the message.
    std::string cause = screen->InitError();
    // A skin whose images do not load gives way to the default skin beside
    // the program; only when that one fails too does start-up end.
    const std::string fallback = ssDefaultSkinDir();
    const bool retry = screen->InitSkinFailed() && plat::full_path(fallback) != plat::full_path(settings.skin.dir);
    bool started = false;
    if (retry) {
      const std::string wanted = settings.skin.dir;
      settings.LoadSkin(fallback);
      screen = std::make_unique<ssScreen>();
      started = screen->Init(window, &task);
      if (started)
        skin_warning = "The skin " + wanted + " cannot be used: " + cause + "\nThe default skin " + fallback +
                       " is used instead.";
      else
        cause += "\nthe default skin " + fallback + ": " + screen->InitError();
    }
    if (!started) {
      plat::message_box(cause.empty() ? std::string("device initialization failed.")
                                      : "device initialization failed.\n" + cause,
                        "mirl");
      return nullptr;
    }
  }
  g_screen = std::move(screen);
  if (!skin_warning.empty()) {
    // Stays in the message log; the box comes once the window's loop runs.
    for (size_t at = 0, nl; at < skin_warning.size(); at = nl + 1) {
      nl = skin_warning.find('\n', at);
      if (nl == std::string::npos) nl = skin_warning.size();
      g_screen->AddMessage(skin_warning.substr(at, nl - at));
    }
    auto box = [skin_warning] { plat::message_box(skin_warning, "mirl:WARNING", plat::MessageKind::Warning); };
    if (window) window->post(box);
    else box();
  }
  ++g_serial;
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
    ssSetMessageLog([s](const std::string& text) { s->AddMessage(text); });
    hooks.screen_show = [s](ssIfFolder* node, ssDriverConfig* entry) { s->ShowFolder(node, entry); };
    hooks.screen_title = [s](const std::string& text) { s->SetTitleText(text); };
    hooks.screen_message = [s](const std::string& text) { s->AddMessage(text); };
    // A recording stopped by a full disk: on the status line and in the
    // message log, from the window's thread (the sound thread meets it
    // inside the mixing lock).
    hooks.recording_stopped = [window, serial = g_serial](const std::string& text) {
      auto show = [text, serial] {
        if (ssScreen* screen = ssCurrentScreen(); screen && g_serial == serial) screen->ShowDriverError(text);
      };
      if (window) window->post(show);
      else show();
    };
    hooks.screen_open_file = [s, &task](const std::string& path) {
      std::lock_guard<plat::CriticalSection> mixing(task.GetMixingLock());
      std::lock_guard<plat::CriticalSection> draw(s->DrawLock());
      return s->OpenFile(path);
    };
  }
  InstallCatalogueHooks(window, task, g_screen.get());
  return g_port.get();
}

void ssStopScreen() {
  if (!g_screen) return;
  if (ssSoundTask* task = ssSoundTask::InstanceIfCreated()) {
    // A reload still running shows its messages on this screen: it ends
    // first, then the catalogue forgets the screen.
    ssCatalogue& catalogue = task->GetCatalogue();
    catalogue.WaitReload();
    catalogue.SetHooks({});
    std::lock_guard<plat::CriticalSection> guard(task->GetMixingLock());
    ssSoundTaskHooks& hooks = task->GetHooks();
    hooks.screen_rendered = nullptr;
    hooks.screen_mode = nullptr;
    hooks.screen_active = nullptr;
    hooks.screen_progress = nullptr;
    ssSetMessageLog(nullptr);
    hooks.screen_show = nullptr;
    hooks.screen_title = nullptr;
    hooks.screen_message = nullptr;
    hooks.screen_open_file = nullptr;
    hooks.recording_stopped = nullptr;
    if (task->GetScreen() == g_screen.get()) task->SetScreen(nullptr);
  }
  g_port.reset();
  g_screen.reset();
}

ssFrameScreen* ssCurrentScreenPort() { return g_port.get(); }
ssScreen* ssCurrentScreen() { return g_screen.get(); }
