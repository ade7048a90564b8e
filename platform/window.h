// The player's main window: an SDL window with a fixed client area below a
// menu bar drawn by Dear ImGui. Its event loop turns SDL key, text, mouse,
// wheel, drop, move, focus and quit events into calls of a WindowHandler,
// with Windows virtual-key codes, and runs the menu's accelerators.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace plat {

// Windows virtual-key codes, which the screen's key handlers take.
namespace vk {
inline constexpr int kBack = 8, kTab = 9, kReturn = 13, kShift = 16, kControl = 17, kMenu = 18,
                     kPause = 19, kEscape = 27, kSpace = 32, kPrior = 33, kNext = 34, kEnd = 35,
                     kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kInsert = 45,
                     kDelete = 46, kNumpad0 = 96, kMultiply = 106, kAdd = 107, kSubtract = 109,
                     kDecimal = 110, kDivide = 111, kF1 = 112, kOemPlus = 187, kOemComma = 188,
                     kOemMinus = 189, kOemPeriod = 190, kOemSlash = 191;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
}  // namespace vk

// Virtual-key code of an SDL key code; 0 when it has none.
int vk_from_sdl_key(int32_t sdl_keycode);

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The decoration sizes of a framed window.
struct WindowBorders {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The client area a window of client_w x client_h (below a menu bar of
// menu_h) gets on a display's usable area: the same size when it fits, else
// the largest of the same shape that does (a 2x window on a small screen).
// x and y are the least client origin that keeps the frame in the area.
Rect fit_client_area(int client_w, int client_h, int menu_h, const Rect& usable, const WindowBorders& borders);

enum class MouseEvent { LeftDown, LeftDoubleClick, RightDown };

// Media keys (the Windows app-command numbers).
enum class AppCommand {
  BrowserBackward = 1, BrowserForward = 2, VolumeMute = 8, MediaNextTrack = 11,
  MediaPreviousTrack = 12, MediaStop = 13, MediaPlayPause = 14, MediaPlay = 46,
};

struct MenuItem {
  std::string label;     // "" with separator set: a separator line
  std::string shortcut;  // shown after the label ("Ctrl+R")
  int command = 0;       // 0 for a sub-menu
  std::vector<MenuItem> children;
  bool separator = false;
};

struct Menu {
  std::string label;
  std::vector<MenuItem> items;
};

// The menu bar's own colours (0xRRGGBB), for a themed bar: the bar, the
// line under it, an item, the item under the mouse, an open menu's title,
// the text and disabled text. A window without them draws the default look.
struct MenuColours {
  uint32_t bar = 0, line = 0, item = 0, hot = 0, selected = 0, text = 0, disabled = 0;
};

struct Accelerator {
  int vk = 0;  // virtual-key code
  bool ctrl = false, alt = false, shift = false;
  int command = 0;
};

// What the window tells its owner. Coordinates are client-area pixels.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  virtual void OnKeyDown(int vk) { (void)vk; }
  virtual void OnKeyUp(int vk) { (void)vk; }
  virtual void OnChar(unsigned ch) { (void)ch; }
  virtual void OnMouse(MouseEvent ev, int x, int y) { (void)ev, (void)x, (void)y; }
  virtual void OnWheel(int delta) { (void)delta; }  // 120 per notch, positive away from the user
  virtual void OnMove(int x, int y) { (void)x, (void)y; }
  // The user has finished moving the window: it has stopped for a moment
  // with no mouse button held (SDL reports no end of a move of its own).
  virtual void OnExitSizeMove() {}
  virtual void OnFocus(bool gained) { (void)gained; }
  virtual void OnDropFile(const std::string& path) { (void)path; }
  virtual bool OnAppCommand(AppCommand cmd) { (void)cmd; return false; }
  virtual void OnCommand(int id) { (void)id; }
  virtual bool IsCommandEnabled(int id) { (void)id; return true; }
  virtual bool IsCommandChecked(int id) { (void)id; return false; }
  // Draws the client area; the renderer's viewport is the client rectangle.
  virtual void OnPaint(SDL_Renderer* renderer, const Rect& client) { (void)renderer, (void)client; }
  // Dear ImGui content of the frame (dialogs, pop-ups), drawn after the menu
  // bar on the window's ImGui frame.
  virtual void OnImGui() {}
  // A close request (window close button, quit event); true lets it close.
  virtual bool OnClose() { return true; }
  // The window is about to be destroyed (the loop has ended).
  virtual void OnDestroy() {}
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the window with a client area of client_w x client_h below the
  // menu bar, at (x, y); kDefaultPos lets the system choose. Hidden until
  // show(). False when SDL video, the window or its renderer cannot be made.
  static constexpr int kDefaultPos = -0x7fffffff;
  bool create(const std::string& title, int client_w, int client_h, WindowHandler* handler,
              int x = kDefaultPos, int y = kDefaultPos);
  void destroy();
  bool created() const { return window_ != nullptr; }
  // Why the last create failed (SDL's error); empty after one that worked.
  const std::string& error() const { return error_; }
  // Whether the renderer presents in step with the display's refresh.
  bool vsync() const { return vsync_; }

  void set_menu(std::vector<Menu> menu);
  // Null gives back the default look.
  void set_menu_colours(const MenuColours* colours);
  bool has_menu_colours() const { return menu_colours_on_; }
  void set_accelerators(std::vector<Accelerator> accelerators);
  void set_title(const std::string& title);

  // Fixed client size (the window cannot be resized by the user). A size
  // larger than the display's usable area is shrunk to fit it (same shape),
  // and a window that grows past its edge is moved back into it.
  void set_client_size(int w, int h);
  int client_width() const { return client_w_; }
  int client_height() const { return client_h_; }
  int menu_height() const { return menu_h_; }

  void set_fullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }

  bool get_position(int* x, int* y) const;
  void set_position(int x, int y);
  void show();
  // Whether dropped files reach OnDropFile (off until enabled).
  void accept_drops(bool on) { accept_drops_ = on; }

  // Runs the event loop until a close is accepted or quit() is called. With
  // quit_after_ms non-zero the loop ends by itself after that time. Returns 0.
  int run(uint32_t quit_after_ms = 0);
  // Runs the same loop for ms milliseconds without ending it, so that it can
  // run again (tests drive a window this way). `redraw`: a few frames are
  // drawn first, as at the loop's start; without it only what asks for a
  // frame (an event, an invalidation) draws one, as in the running loop.
  // False once a close was accepted.
  bool pump(uint32_t ms, bool redraw = true);

  // Thread-safe: ends the loop / asks for a repaint / runs fn on the loop's
  // thread.
  void quit();
  void invalidate();
  void post(std::function<void()> fn);

  // Calls OnExitSizeMove once a move has settled (run() does it each turn).
  void check_move_finished(uint64_t now_ms);

  // Whether a menu of the bar is open (as of the last frame drawn).
  bool menu_open() const { return menu_open_; }

  // Writes the current frame as a BMP file (for checks by eye).
  bool save_screenshot(const std::string& path);

  SDL_Window* sdl_window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  WindowHandler* handler() const { return handler_; }

  // Handles one SDL event as the loop would (exposed for tests).
  void dispatch(const SDL_Event& ev);
  // Draws one frame (menu bar and client area).
  void render(bool present = true);

 private:
  // One pass of the loop: events, posted functions, the move check.
  void turn();
  void draw_menu_items(const std::vector<MenuItem>& items);
  bool run_accelerator(int vk, uint16_t mod);
  void update_window_size();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  void* imgui_ = nullptr;
  WindowHandler* handler_ = nullptr;
  std::vector<Menu> menu_;
  std::vector<Accelerator> accelerators_;
  int client_w_ = 800, client_h_ = 600;
  int menu_h_ = 0;
  MenuColours menu_colours_;
  bool menu_colours_on_ = false;
  bool fullscreen_ = false;
  bool vsync_ = false;
  std::string error_;
  std::atomic<bool> quit_{false};
  bool accept_drops_ = false;
  // A menu of the bar was open in the last frame drawn; Esc asked to close it.
  bool menu_open_ = false;
  bool close_menu_ = false;
  bool drop_taken_ = false;
  std::vector<int> pending_commands_;
  uint64_t moved_at_ = 0;  // ticks of the last move not yet finished, 0 none
  int redraw_ = 0;
  uint32_t user_event_ = 0;
  // Other threads wake the loop (invalidate, post, quit) while the UI thread
  // may be tearing the window down: pushes happen under push_mutex_ and only
  // while can_push_, which destroy() clears before SDL's event queue goes.
  std::mutex push_mutex_;
  bool can_push_ = false;
  void push_user_event(int code);
  std::mutex post_mutex_;
  std::vector<std::function<void()>> posted_;
};

// The player's main window, for the parts that hand it to outside libraries
// (null while there is none). Set by the main frame.
Window* main_window();
void set_main_window(Window* window);

}  // namespace plat
