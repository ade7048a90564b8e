// The main frame's port onto the screen object: paint, zoom, full screen,
// drops and the skin selector. Keys and the mouse reach the screen through
// here; the mouse in full screen is first mapped back onto the logical
// screen.
#pragma once

#include "ui/frame_screen.h"
#include "ui/select_skin.h"

class ssScreen;
class ssSoundTask;

class ssScreenPort : public ssFrameScreen {
 public:
  ssScreenPort(ssScreen* screen, ssSoundTask* task) : screen_(screen), task_(task) {}
  void KeyDown(int vk) override;
  void KeyUp(int vk) override;
  void Char(unsigned ch) override;
  void Mouse(plat::MouseEvent ev, int x, int y) override;
  // The wheel and the browser keys carry no position: they act where the
  // mouse cursor is.
  void Wheel(int delta) override;
  void Move(int x, int y) override;
  void Paint(SDL_Renderer* renderer, const plat::Rect& client) override;
  void OpenFile(const std::string& path) override;
  bool ToggleFullScreen() override;
  void SetLayout(int scale) override;
  int GetMode() override;
  int GetBackendKind() override;
  void Back() override;
  void Forward() override;
  void SelectSkin() override;
  void DrawDialogs() override;

  // The last mouse position on the logical screen (for checks).
  int last_x() const { return last_x_; }
  int last_y() const { return last_y_; }

 private:
  ssScreen* screen_;
  ssSoundTask* task_;
  ssSelectSkin selector_;
  int last_x_ = -1, last_y_ = -1;
};

// Switches the player to the skin in folder: re-reads its "skin.cfg", has
// the screen load it and stores it as [skin] dir.
void ssChangeSkin(ssSoundTask* task, ssScreen* screen, const std::string& folder);
