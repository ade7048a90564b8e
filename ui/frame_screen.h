// What the main frame asks of the screen object: the frame owns no player
// logic and hands keys, mouse, paint and drops to the screen. The screen
// object of the user interface is reached through this port; without one the
// frame keeps the window blank and does the little it can itself.
#pragma once

#include <string>

#include "platform/window.h"

class ssFrameScreen {
 public:
  virtual ~ssFrameScreen() = default;
  virtual void KeyDown(int vk) = 0;
  virtual void KeyUp(int vk) = 0;
  virtual void Char(unsigned ch) = 0;
  virtual void Mouse(plat::MouseEvent ev, int x, int y) = 0;
  virtual void Wheel(int delta) = 0;
  virtual void Move(int x, int y) = 0;
  virtual void Paint(SDL_Renderer* renderer, const plat::Rect& client) = 0;
  // Opens a dropped file (binds it through the sound task).
  virtual void OpenFile(const std::string& path) = 0;
  // Toggles full screen; the new state.
  virtual bool ToggleFullScreen() = 0;
  // Switches to the 1x (scale 1) or 2x (scale 2) layout.
  virtual void SetLayout(int scale) = 0;
  // The screen's mode (0 selector) and its back-end kind (0 DirectDraw-like).
  virtual int GetMode() = 0;
  virtual int GetBackendKind() = 0;
  virtual void Back() = 0;
  virtual void Forward() = 0;
  // The skin selector (modal in effect: the frame shows nothing else).
  virtual void SelectSkin() = 0;
  // Dear ImGui content of the screen (its dialogs), drawn on every frame.
  virtual void DrawDialogs() {}
};

