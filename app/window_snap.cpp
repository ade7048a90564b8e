/*
 * Reads the window's position, borders and display from SDL, works out where the frame should sit,
 * and moves the window if that differs. The arithmetic is kept in functions that touch no window.
 * The rectangles share desktop coordinates, with right and bottom exclusive.
 */
#include "app/window_snap.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/window.h"

namespace app {

int snap_distance(int dpi) {
  if (dpi <= 0) dpi = 96;
  return (20 * dpi + 48) / 96;  // MulDiv(20, dpi, 96), rounded
}

// The size is kept; only the corner changes. With distance 20 and a work right edge of 1920, a
// frame from 1130 to 1930 is 10 off, so x becomes 1920 - 800 = 1120.
void snap_position(const SnapRect& w, const SnapRect& work, int distance, int* left, int* top) {
  const int width = w.right - w.left, height = w.bottom - w.top;
  int x = std::abs(work.left - w.left) < distance ? work.left : w.left;
  int y = std::abs(work.top - w.top) < distance ? work.top : w.top;
  if (std::abs(work.right - w.right) < distance) x = work.right - width;
  if (std::abs(work.bottom - w.bottom) < distance) y = work.bottom - height;
  *left = x;
  *top = y;
}

void snap_window(plat::Window& window) {
  SDL_Window* sw = window.sdl_window();
  if (!sw) return;
  if (SDL_GetModState() & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT)) return;
  int display = SDL_GetWindowDisplayIndex(sw);
  if (display < 0) display = 0;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
  float hdpi = 0;
  if (SDL_GetDisplayDPI(display, nullptr, &hdpi, nullptr) != 0) hdpi = 0;
  // The visible frame: the client area with the decorations around it.
  int x, y, w, h, bt = 0, bl = 0, bb = 0, br = 0;
  SDL_GetWindowPosition(sw, &x, &y);
  SDL_GetWindowSize(sw, &w, &h);
  SDL_GetWindowBordersSize(sw, &bt, &bl, &bb, &br);
  SnapRect frame{x - bl, y - bt, x + w + br, y + h + bb};
  SnapRect work{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
  int left, top;
  snap_position(frame, work, snap_distance(static_cast<int>(hdpi + 0.5f)), &left, &top);
  // Adding the borders back turns the frame's corner into the client position SDL reported.
  if (left != frame.left || top != frame.top) window.set_position(left + bl, top + bt);
}

}  // namespace app
