#include "ui/screen_port.h"

#include "core/sound_task.h"
#include "platform/profile.h"
#include "ui/screen.h"

void ssScreenPort::Mouse(plat::MouseEvent, int x, int y) {
  if (ssDirectX* d = screen_->GetBackEnd()) d->MapClientPoint(x, y, &last_x_, &last_y_);
}

void ssScreenPort::Move(int x, int y) { screen_->OnMove(x, y); }

void ssScreenPort::Paint(SDL_Renderer*, const plat::Rect&) { screen_->Paint(); }

void ssScreenPort::OpenFile(const std::string& path) { screen_->OpenFile(path); }

bool ssScreenPort::ToggleFullScreen() {
  screen_->ToggleFullScreen();
  return screen_->IsFullScreen();
}

void ssScreenPort::SetLayout(int scale) {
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
  const std::string chosen = selector_.DrawModal();
  if (!chosen.empty()) ssChangeSkin(task_, screen_, chosen);
}

void ssChangeSkin(ssSoundTask* task, ssScreen* screen, const std::string& folder) {
  task->GetSettings().LoadSkin(folder);
  screen->ReloadSkin(folder);
  plat::profile_write_string("skin", "dir", folder);
}
