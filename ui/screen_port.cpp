/*
 * Passes the main frame's input, paint and layout calls on to the screen object, which does the
 * work. Events that carry no position first ask SDL where the cursor is and are dropped when it is
 * not over the main window. A skin choice takes two steps: one call opens the selector, and a
 * later dialog pass picks up the chosen folder and switches the skin.
 */
#include "ui/screen_port.h"

#include <SDL.h>

#include "core/sound_task.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "ui/screen.h"

namespace {
// The mouse cursor in client pixels of the main window; false when the
// cursor is not over it.
bool cursor_client_point(int* x, int* y) {
  plat::Window* window = plat::main_window();
  // SDL gives the mouse position relative to the window with mouse focus, so that must be the main
  // one. On false, x and y stay unset.
  if (!window || !window->sdl_window() || SDL_GetMouseFocus() != window->sdl_window()) return false;
  SDL_GetMouseState(x, y);
  // Client points start below the menu: with a menu 20 pixels high, y 50 becomes 30.
  if (!window->fullscreen()) *y -= window->menu_height();
  return true;
}
}  // namespace

void ssScreenPort::KeyDown(int vk) { screen_->OnKeyDown(vk); }

void ssScreenPort::KeyUp(int vk) { screen_->OnKeyUp(vk); }

void ssScreenPort::Char(unsigned ch) { screen_->OnChar(ch); }

void ssScreenPort::Mouse(plat::MouseEvent ev, int x, int y) {
  // The mapped point is only recorded; the handlers below get x and y as they came.
  if (ssDirectX* d = screen_->GetBackEnd()) d->MapClientPoint(x, y, &last_x_, &last_y_);
  switch (ev) {
    case plat::MouseEvent::LeftDown: screen_->OnLButtonDown(x, y); break;
    case plat::MouseEvent::LeftDoubleClick: screen_->OnLButtonDblClk(x, y); break;
    case plat::MouseEvent::RightDown: screen_->OnRButtonDown(x, y); break;
  }
}

void ssScreenPort::Wheel(int delta) {
  int x, y;
  if (cursor_client_point(&x, &y)) screen_->OnMouseWheel(delta, x, y);
}

void ssScreenPort::Back() {
  int x, y;
  if (cursor_client_point(&x, &y)) screen_->OnBrowserBack(x, y);
}

void ssScreenPort::Forward() {
  int x, y;
  if (cursor_client_point(&x, &y)) screen_->OnBrowserForward(x, y);
}

void ssScreenPort::Move(int x, int y) { screen_->OnMove(x, y); }

void ssScreenPort::Paint(SDL_Renderer*, const plat::Rect&) { screen_->Paint(); }

void ssScreenPort::OpenFile(const std::string& path) { screen_->OpenFile(path); }

bool ssScreenPort::ToggleFullScreen() {
  screen_->ToggleFullScreen();
  return screen_->IsFullScreen();
}

void ssScreenPort::SetLayout(int scale) {
  // Any scale other than 2 means 1x.
  if (scale == 2)
    screen_->SetSize2x();
  else
    screen_->SetSize1x();
}

int ssScreenPort::GetMode() { return screen_->GetMode(); }

int ssScreenPort::GetBackendKind() { return screen_->GetBackEndKind(); }

void ssScreenPort::SelectSkin() {
  selector_.Open(task_->GetSettings().skin.dir);
  selector_.Show();
}

void ssScreenPort::DrawDialogs() {
  // An empty string means no folder was chosen in this pass.
  const std::string chosen = selector_.DrawModal();
  if (!chosen.empty()) ssChangeSkin(task_, screen_, chosen);
}

void ssChangeSkin(ssSoundTask* task, ssScreen* screen, const std::string& folder) {
  task->GetSettings().LoadSkin(folder);
  screen->ReloadSkin(folder);
  plat::profile_write_string("skin", "dir", folder);
}
