// The window position saved at exit: apart from the settings' reading, so
// that a program without a window (the renderer) links none of the window
// system.
#include <SDL.h>

#include <cstdio>

#include "core/settings.h"
#include "platform/profile.h"
#include "platform/window.h"

void settings_save_window_position(const plat::Window& window, std::string_view name) {
  if (plat::profile_get_int("config", "save_window", 0) == 0) return;
  int x = 0, y = 0;
  if (!window.get_position(&x, &y)) return;
  // Stored in work-area coordinates: relative to the usable area of the
  // window's display (without a task bar on its left or top).
  if (SDL_Window* w = window.sdl_window()) {
    // The position is that of the frame, decorations included: the window
    // manager places a new window's frame where it is asked to, so saving
    // the client origin would move the window by the decorations' size on
    // every start.
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) == 0) {
      x -= left;
      y -= top;
    }
    int d = SDL_GetWindowDisplayIndex(w);
    SDL_Rect bounds, usable;
    if (d >= 0 && SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_GetDisplayUsableBounds(d, &usable) == 0) {
      x -= usable.x - bounds.x;
      y -= usable.y - bounds.y;
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", x, y);
  plat::profile_write_string("window", name, std::string_view(text));
}
