// The main frame: the player's window with its menu bar and accelerators.
// It owns no player logic; keys, mouse, paint and drops go to the screen
// object and everything else to the sound task.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"
#include "ui/hyperlink.h"

class ssFrameScreen;

namespace app {


// The menu bar (menu 128) and its accelerators.
std::vector<plat::Menu> frame_menu();
std::vector<plat::Accelerator> frame_accelerators();

// Parses a saved "%d,%d" window position; false when it does not parse.
bool parse_window_position(const std::string& text, int* x, int* y);

class CMainFrame : public plat::WindowHandler {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Creates the window at the saved [window] position with the 800 x 600
  // client area, the menu and the accelerators. False when it cannot.
  bool Create();
  plat::Window& window() { return window_; }

  // The frame's commands (menu, accelerators, media keys).
  void OnCommand(int id) override;
  bool IsCommandEnabled(int id) override;
  bool IsCommandChecked(int id) override;

  bool full_screen() const { return full_screen_; }
  int wanted_width() const { return wanted_w_; }
  int wanted_height() const { return wanted_h_; }

  // The screen the frame hands its input to (null: none yet).
  void set_screen(ssFrameScreen* screen) { screen_ = screen; }

  void OnKeyDown(int vk) override;
  void OnKeyUp(int vk) override;
  void OnChar(unsigned ch) override;
  void OnMouse(plat::MouseEvent ev, int x, int y) override;
  void OnWheel(int delta) override;
  void OnMove(int x, int y) override;
  void OnExitSizeMove() override;
  void OnFocus(bool gained) override;
  void OnDropFile(const std::string& path) override;
  bool OnAppCommand(plat::AppCommand cmd) override;
  void OnPaint(SDL_Renderer* renderer, const plat::Rect& client) override;
  void OnImGui() override;
  // A system setting changed (its name, as "ImmersiveColorSet" for the app
  // theme): dark mode follows it.
  void OnSettingChange(const std::string& setting);
  bool OnClose() override;
  void OnDestroy() override;

  // The last dropped file (what went to the screen), for checks.
  const std::string& last_drop() const { return last_drop_; }

  // The frame reached through the process-wide pointer (the MIDI-out chip
  // hands the main window to outside synthesizers).
  static CMainFrame* Get();

 private:
  void Resize(int w, int h);
  ssFrameScreen* screen();

  plat::Window window_;
  ssFrameScreen* screen_ = nullptr;
  bool full_screen_ = false;
  int wanted_w_ = 800, wanted_h_ = 600;
  // Where the window was before Ctrl+2, for Ctrl+1 to return to.
  bool has_1x_position_ = false;
  int x_1x_ = 0, y_1x_ = 0;
  bool about_open_ = false;
  CHyperLink about_link_;
  std::string about_link_text_;
  std::string last_drop_;
};

}  // namespace app
