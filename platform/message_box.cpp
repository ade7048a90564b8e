#include "platform/message_box.h"

#include <SDL.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {
std::atomic<int> g_headless{-1};  // -1: decide from the environment
}

bool is_headless() {
  int h = g_headless.load();
  if (h >= 0) return h != 0;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(display && *display) && !(wayland && *wayland);
}

void set_headless(bool headless) { g_headless.store(headless ? 1 : 0); }

void message_box(const std::string& text, const std::string& caption, MessageKind kind) {
  if (!is_headless()) {
    Uint32 flags = kind == MessageKind::Error     ? SDL_MESSAGEBOX_ERROR
                   : kind == MessageKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0) return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

void debug_output(const char* text) {
  static const bool on = std::getenv("MIRL_DEBUG") != nullptr;
  if (on && text) std::fputs(text, stderr);
}

void debug_printf(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  debug_output(buf);
}

}  // namespace plat
