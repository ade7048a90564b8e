/*
 * Runs an SDL window with an ImGui menu bar above a client area, and passes input, painting and
 * commands to a WindowHandler. run() and pump() repeat turn(), which dispatches events and runs
 * posted functions, and then draw a frame while redraw_ is above zero. post, invalidate and quit
 * wake that loop with an SDL user event, pushed under push_mutex_ while can_push_ allows it. Menu
 * picks are collected during a frame and carried out after it. client_w_ and client_h_ leave out
 * the bar, so its height is added when the window is sized and taken off mouse positions.
 */
#include "platform/window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <iterator>

#include "platform/message_box.h"

namespace plat {
namespace {

// Height of the default ImGui font (ProggyClean, 13 pixels).
constexpr int kMenuFontHeight = 13;

// A single '&' marks the access key and is dropped, while a doubled one stands for itself: "&File"
// gives "File" and "A && B" gives "A & B".
std::string strip_mnemonic(std::string_view label) {
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&') {
      if (i + 1 < label.size() && label[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += label[i];
  }
  return out;
}

// Decodes one UTF-8 sequence at s[*i]; advances *i.
unsigned next_code_point(const char* s, size_t n, size_t* i) {
  unsigned char c = static_cast<unsigned char>(s[(*i)++]);
  // The lead byte tells how many bytes follow. Nothing is validated: a stray continuation byte
  // comes back as its own value, and a sequence cut off at n yields the bits read so far.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  unsigned cp = extra == 3 ? (c & 0x07u) : extra == 2 ? (c & 0x0Fu) : extra == 1 ? (c & 0x1Fu) : c;
  while (extra-- > 0 && *i < n) cp = (cp << 6) | (static_cast<unsigned char>(s[(*i)++]) & 0x3Fu);
  return cp;
}

}  // namespace

namespace {
// Atomic, so that threads may look the window up while it is being set. It does not own the
// window.
std::atomic<Window*> g_main_window{nullptr};
}

Window* main_window() { return g_main_window.load(); }
void set_main_window(Window* window) { g_main_window.store(window); }

// Returns 0 for a key without a counterpart, which the callers ignore. SDL's letter codes are
// lower-case ASCII, so SDLK_c gives 'A' + 2 = 'C'.
int vk_from_sdl_key(int32_t key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return vk::kF1 + (key - SDLK_F1);
  // SDL numbers the keypad 1 to 9 and then 0, so the zero key has a case of its own below.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return vk::kNumpad0 + 1 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return vk::kBack;
    case SDLK_TAB: return vk::kTab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return vk::kReturn;
    // Left and right modifiers share one code, as do the two Enter keys.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return vk::kShift;
    case SDLK_LCTRL: case SDLK_RCTRL: return vk::kControl;
    case SDLK_LALT: case SDLK_RALT: return vk::kMenu;
    case SDLK_PAUSE: return vk::kPause;
    case SDLK_ESCAPE: return vk::kEscape;
    case SDLK_SPACE: return vk::kSpace;
    case SDLK_PAGEUP: return vk::kPrior;
    case SDLK_PAGEDOWN: return vk::kNext;
    case SDLK_END: return vk::kEnd;
    case SDLK_HOME: return vk::kHome;
    case SDLK_LEFT: return vk::kLeft;
    case SDLK_UP: return vk::kUp;
    case SDLK_RIGHT: return vk::kRight;
    case SDLK_DOWN: return vk::kDown;
    case SDLK_INSERT: return vk::kInsert;
    case SDLK_DELETE: return vk::kDelete;
    case SDLK_KP_0: return vk::kNumpad0;
    case SDLK_KP_MULTIPLY: return vk::kMultiply;
    case SDLK_KP_PLUS: return vk::kAdd;
    case SDLK_KP_MINUS: return vk::kSubtract;
    case SDLK_KP_PERIOD: return vk::kDecimal;
    case SDLK_KP_DIVIDE: return vk::kDivide;
    case SDLK_EQUALS: case SDLK_PLUS: return vk::kOemPlus;
    case SDLK_COMMA: return vk::kOemComma;
    case SDLK_MINUS: return vk::kOemMinus;
    case SDLK_PERIOD: return vk::kOemPeriod;
    case SDLK_SLASH: return vk::kOemSlash;
    default: return 0;
  }
}

Window::~Window() { destroy(); }

// May be called again on the same object: an existing window is torn down first. On failure it
// returns false with the reason in error_ and the SDL subsystems released.
bool Window::create(const std::string& title, int client_w, int client_h, WindowHandler* handler,
                    int x, int y) {
  destroy();
  error_.clear();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    // The display the user's environment named, and the way out.
    std::string named;
    // Builds a suffix such as " (DISPLAY=:0, SDL_VIDEODRIVER=x11)"; variables that are unset or
    // empty are left out.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
      const char* value = SDL_getenv(name);
      if (value && *value) named += std::string(named.empty() ? " (" : ", ") + name + "=" + value;
    }
    if (!named.empty()) named += ")";
    error_ = std::string("the display cannot be opened: ") + SDL_GetError() + named +
             "\nSet DISPLAY to a running display, or SDL_VIDEODRIVER=offscreen to run without one.";
    return false;
  }
  handler_ = handler;
  client_w_ = client_w;
  client_h_ = client_h;
  // 13 + 2 * 3 = 19 pixels, so a 640 x 480 client area makes a window 640 x 499.
  menu_h_ = kMenuFontHeight + 2 * 3;  // ImGui's frame padding above and below
  int px = x == kDefaultPos ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
  int py = y == kDefaultPos ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
  // Created hidden; it appears once show() is called, by when the caller can have set menu, size
  // and position.
  window_ = SDL_CreateWindow(title.c_str(), px, py, client_w_, client_h_ + menu_h_,
                             SDL_WINDOW_HIDDEN);
  if (!window_) {
    error_ = std::string("the window cannot be made: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  // A renderer that presents in step with the display's refresh where one
  // offers it (the UI thread then never presents faster than the display),
  // else the first that works, else the software one. The software one
  // hands its frames to the window system as they are, not through an
  // OpenGL texture of its own (which, without a graphics card, costs more
  // than drawing them); the user's environment may still choose otherwise.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  SDL_RendererInfo info;
  // Asks the renderer what it really does, since SDL may hand out one without vsync even when it
  // was requested.
  vsync_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  if (!renderer_) {
    error_ = std::string("the renderer cannot be made: ") + SDL_GetError();
    // Undoes the steps above, because destroy() does nothing once window_ is null.
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  user_event_ = SDL_RegisterEvents(1);
  {
    std::lock_guard lock(push_mutex_);
    // SDL returns the largest 32-bit value when no event type is left; pushing then stays off. The
    // flag is set under the lock because push_user_event may run on other threads.
    can_push_ = user_event_ != static_cast<uint32_t>(-1);
  }
  IMGUI_CHECKVERSION();
  ImGuiContext* ctx = ImGui::CreateContext();
  imgui_ = ctx;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini beside the player
  io.LogFilename = nullptr;
  // The light look of a desktop window; dark mode gives the bar its own colours.
  ImGui::StyleColorsLight();
  ImGui_ImplSDL2_InitForSDLRenderer(window_);
  ImGui_ImplSDLRenderer_Init(renderer_);
  // Without text input switched on, SDL sends no SDL_TEXTINPUT events and the handler would get no
  // typed characters from them.
  SDL_StartTextInput();
  quit_ = false;
  // ImGui needs more than one frame to lay out its menus, so the first drawing is repeated.
  redraw_ = 3;
  return true;
}

// Does nothing without a window, so the destructor and create() can call it at any time. Each
// successful create() is matched by one release of the SDL subsystems.
void Window::destroy() {
  if (!window_) return;
  {
    std::lock_guard lock(push_mutex_);
    // Turned off first: a thread inside push_user_event finishes its push before this point, and
    // later ones return before touching SDL.
    can_push_ = false;
  }
  if (imgui_) {
    // The backends go before the context they are attached to, and that before the renderer that
    // holds their textures.
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(static_cast<ImGuiContext*>(imgui_));
    imgui_ = nullptr;
  }
  SDL_StopTextInput();
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::set_menu(std::vector<Menu> menu) {
  menu_ = std::move(menu);
  invalidate();
}

void Window::set_accelerators(std::vector<Accelerator> accelerators) {
  accelerators_ = std::move(accelerators);
}

void Window::set_title(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

// Applies client_w_ and client_h_ to the real window, shrinking them when they do not fit the
// screen. Does nothing in fullscreen; set_fullscreen calls it again on the way out.
void Window::update_window_size() {
  if (!window_ || fullscreen_) return;
  int old_w = 0, old_h = 0;
  SDL_GetWindowSize(window_, &old_w, &old_h);
  // An offscreen window (headless runs) has no screen to fit.
  SDL_Rect usable;
  // -1 leads into the branch below that sets the size without fitting it.
  const int display = is_headless() ? -1 : SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) {
    SDL_SetWindowSize(window_, client_w_, client_h_ + menu_h_);
    return;
  }
  // Decorations are known only once a window manager has framed the window.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  const Rect fitted = fit_client_area(client_w_, client_h_, menu_h_, Rect{usable.x, usable.y, usable.w, usable.h},
                                      WindowBorders{left, top, right, bottom});
  // The fitted size replaces the requested one, so painting and later calls work with what is
  // really shown.
  client_w_ = fitted.w;
  client_h_ = fitted.h;
  SDL_SetWindowSize(window_, client_w_, client_h_ + menu_h_);
  // A window that grew past the edge of the usable area is pulled back into
  // it, so that all of it (the title list at the bottom) can be reached.
  if (client_w_ > old_w || client_h_ + menu_h_ > old_h) {
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow. With a usable width of 1920 from x = 0, no borders and a client width of 1000,
    // the limit is 920, so x = 1200 moves to 920.
    const int nx = std::clamp(x, fitted.x, std::max(fitted.x, usable.x + usable.w - right - client_w_));
    const int ny = std::clamp(y, fitted.y, std::max(fitted.y, usable.y + usable.h - bottom - client_h_ - menu_h_));
    if (nx != x || ny != y) SDL_SetWindowPosition(window_, nx, ny);
  }
}

// Size arithmetic without SDL. The returned x and y are where the window starts, menu bar
// included, when its borders touch the top left corner of the usable area.
Rect fit_client_area(int client_w, int client_h, int menu_h, const Rect& usable, const WindowBorders& borders) {
  const int room_w = usable.w - borders.left - borders.right;
  const int room_h = usable.h - borders.top - borders.bottom - menu_h;
  int w = client_w, h = client_h;
  // A size that already fits is left alone, as is one where the room or the size is not positive.
  if (room_w > 0 && room_h > 0 && w > 0 && h > 0 && (w > room_w || h > room_h)) {
    // The largest size of the same shape that fits.
    if (static_cast<int64_t>(room_w) * h <= static_cast<int64_t>(room_h) * w) {
      // The cross products compare the two scale factors without dividing. For 1280 x 960 in a
      // room of 1000 x 900, 960000 <= 1152000 makes the width the tighter limit, and the result is
      // 1000 x 750. The 64-bit products keep large sizes from overflowing.
      h = static_cast<int>(static_cast<int64_t>(h) * room_w / w);
      w = room_w;
    } else {
      w = static_cast<int>(static_cast<int64_t>(w) * room_h / h);
      h = room_h;
    }
  }
  // Integer division can bring a very flat or narrow shape down to 0, so each side is kept at 1 or
  // more.
  return Rect{usable.x + borders.left, usable.y + borders.top, std::max(w, 1), std::max(h, 1)};
}

void Window::set_client_size(int w, int h) {
  client_w_ = w;
  client_h_ = h;
  update_window_size();
  invalidate();
}

// The flag follows the window: when SDL refuses the switch, fullscreen_ keeps its old value.
void Window::set_fullscreen(bool on) {
  if (!window_ || on == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  // Must be set before the next line, because update_window_size returns early while fullscreen_
  // is true.
  fullscreen_ = on;
  if (!on) update_window_size();
  invalidate();
}

bool Window::get_position(int* x, int* y) const {
  if (!window_) return false;
  SDL_GetWindowPosition(window_, x, y);
  return true;
}

void Window::set_position(int x, int y) {
  if (window_) SDL_SetWindowPosition(window_, x, y);
}

void Window::show() {
  if (!window_) return;
  SDL_ShowWindow(window_);
  invalidate();
}

void Window::quit() {
  quit_ = true;
  // The flag alone would not wake a loop that sits waiting for an event.
  push_user_event(0);
}

// Code 1 asks for a redraw of the client area, while 0 just wakes the loop. dispatch tells them
// apart by this number.
void Window::push_user_event(int code) {
  // Held across the push, so that destroy() cannot shut SDL down halfway through it.
  std::lock_guard lock(push_mutex_);
  if (!can_push_) return;
  SDL_Event ev{};
  ev.type = user_event_;
  ev.user.code = code;
  SDL_PushEvent(&ev);
}

void Window::invalidate() { push_user_event(1); }

// fn runs later inside turn(), on the thread that drives the loop. Functions run in the order they
// were posted.
void Window::post(std::function<void()> fn) {
  {
    std::lock_guard lock(post_mutex_);
    posted_.push_back(std::move(fn));
  }
  invalidate();
}

// The modifiers must match exactly: Ctrl+Shift+O does not run a command bound to Ctrl+O. KMOD_CTRL
// and the others cover the left and the right key.
bool Window::run_accelerator(int vk_code, uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0, alt = (mod & KMOD_ALT) != 0,
             shift = (mod & KMOD_SHIFT) != 0;
  for (const Accelerator& a : accelerators_) {
    if (a.vk == vk_code && a.ctrl == ctrl && a.alt == alt && a.shift == shift) {
      if (handler_) handler_->OnCommand(a.command);
      invalidate();
      return true;
    }
  }
  return false;
}

// ImGui sees each event first. The capture flags read further down were worked out by its last
// frame, not by this event.
void Window::dispatch(const SDL_Event& ev) {
  if (imgui_) ImGui_ImplSDL2_ProcessEvent(&ev);
  // Input and window events give the menus a few frames to settle; an
  // invalidation of the client area needs one.
  if (ev.type == user_event_ && ev.user.code == 1)
    redraw_ = std::max(redraw_, 1);
  else
    redraw_ = 3;
  // A menu open on the bar takes the keyboard, as a desktop menu does: its
  // keys (Esc closes it) reach neither the accelerators nor the frame.
  const bool imgui_keys = imgui_ && (ImGui::GetIO().WantCaptureKeyboard || menu_open_);
  const bool imgui_mouse = imgui_ && ImGui::GetIO().WantCaptureMouse;
  switch (ev.type) {
    case SDL_QUIT:
      // The handler can refuse to close by returning false; without a handler the window closes at
      // once.
      if (!handler_ || handler_->OnClose()) quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (!handler_ || handler_->OnClose()) quit_ = true;
          break;
        // The time is combined with 1 so that it is never 0, the value check_move_finished takes
        // for no move pending. This shifts it by at most a millisecond.
        case SDL_WINDOWEVENT_MOVED:
          // A user drags with a button held; moves made by the program or
          // at start-up are not the end of a drag.
          if (SDL_GetGlobalMouseState(nullptr, nullptr) != 0) moved_at_ = SDL_GetTicks64() | 1;
          if (handler_) handler_->OnMove(ev.window.data1, ev.window.data2);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (handler_) handler_->OnFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (handler_) handler_->OnFocus(false);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = ev.key.keysym.sym;
      const uint16_t mod = ev.key.keysym.mod;
      // Media keys are taken first, so they work even with a menu open. Without a handler they
      // fall through to the ordinary path.
      if (handler_) {
        AppCommand cmd{};
        bool media = true;
        switch (key) {
          case SDLK_AC_BACK: cmd = AppCommand::BrowserBackward; break;
          case SDLK_AC_FORWARD: cmd = AppCommand::BrowserForward; break;
          case SDLK_AUDIOMUTE: cmd = AppCommand::VolumeMute; break;
          case SDLK_AUDIONEXT: cmd = AppCommand::MediaNextTrack; break;
          case SDLK_AUDIOPREV: cmd = AppCommand::MediaPreviousTrack; break;
          case SDLK_AUDIOSTOP: cmd = AppCommand::MediaStop; break;
          case SDLK_AUDIOPLAY: cmd = AppCommand::MediaPlayPause; break;
          default: media = false; break;
        }
        if (media) {
          handler_->OnAppCommand(cmd);
          break;
        }
      }
      const int code = vk_from_sdl_key(key);
      if (code == 0) break;
      if (menu_open_) {
        // The menu cannot be closed from here, as ImGui closes a popup from inside its own Begin
        // and End; render() picks the flag up.
        if (code == vk::kEscape) close_menu_ = true;
        break;
      }
      // Comes before the Alt test below, so that accelerators with Alt still run. A key used up
      // here reaches the frame neither as a key nor as a character.
      if (run_accelerator(code, mod)) break;
      // Keys with Alt held are system keys, which the frame does not see.
      if ((mod & KMOD_ALT) || imgui_keys || !handler_) break;
      // The key is reported before its character, the order Windows uses. For Ctrl with a letter
      // the character is its place in the alphabet: Ctrl+C gives 'C' - 'A' + 1 = 3.
      handler_->OnKeyDown(code);
      // The characters that arrive as WM_CHAR but not as SDL text; with Ctrl
      // held Backspace is DEL and Return a line feed.
      if ((mod & KMOD_CTRL) && (code == vk::kBack || code == vk::kReturn))
        handler_->OnChar(code == vk::kBack ? 0x7Fu : 0x0Au);
      else if (code == vk::kReturn || code == vk::kBack || code == vk::kEscape || code == vk::kTab)
        handler_->OnChar(static_cast<unsigned>(code));
      else if ((mod & KMOD_CTRL) && code >= 'A' && code <= 'Z')
        handler_->OnChar(static_cast<unsigned>(code - 'A' + 1));
      break;
    }
    case SDL_KEYUP: {
      const int code = vk_from_sdl_key(ev.key.keysym.sym);
      // A release is passed on even while ImGui holds the keyboard, so a key pressed before a menu
      // opened does not seem stuck.
      if (code != 0 && handler_ && !(ev.key.keysym.mod & KMOD_ALT)) handler_->OnKeyUp(code);
      break;
    }
    case SDL_TEXTINPUT: {
      if (!handler_ || imgui_keys) break;
      const char* s = ev.text.text;
      // One event can carry several characters, as from an input method, so each code point is
      // sent on its own.
      size_t n = SDL_strlen(s), i = 0;
      while (i < n) handler_->OnChar(next_code_point(s, n, &i));
      break;
    }
    case SDL_MOUSEBUTTONDOWN: {
      if (!handler_ || imgui_mouse) break;
      // Window coordinates become client ones: with a bar of 19 pixels a click at y = 119 arrives
      // as 100. In fullscreen there is no bar and nothing is taken off.
      const int top = fullscreen_ ? 0 : menu_h_;
      if (ev.button.y < top) break;
      const int x = ev.button.x, y = ev.button.y - top;
      // Clicks pair into double clicks: the third of a quick run is a plain
      // click again, the fourth a double click.
      if (ev.button.button == SDL_BUTTON_LEFT)
        handler_->OnMouse(ev.button.clicks % 2 == 0 ? MouseEvent::LeftDoubleClick : MouseEvent::LeftDown, x, y);
      else if (ev.button.button == SDL_BUTTON_RIGHT)
        handler_->OnMouse(MouseEvent::RightDown, x, y);
      break;
    }
    case SDL_MOUSEBUTTONUP:
      // The side buttons are the browser back and forward commands, sent
      // when the button is let go.
      if (!handler_ || imgui_mouse) break;
      if (ev.button.button == SDL_BUTTON_X1)
        handler_->OnAppCommand(AppCommand::BrowserBackward);
      else if (ev.button.button == SDL_BUTTON_X2)
        handler_->OnAppCommand(AppCommand::BrowserForward);
      break;
    case SDL_MOUSEWHEEL:
      if (handler_ && !imgui_mouse) {
        // A flipped wheel, as with natural scrolling, has its sign turned back. One step counts
        // 120, so two steps down arrive as -240.
        int dy = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
        if (dy != 0) handler_->OnWheel(dy * 120);
      }
      break;
    case SDL_DROPBEGIN:
      drop_taken_ = false;
      break;
    case SDL_DROPFILE:
      // Only the first file of a drop is opened.
      if (accept_drops_ && handler_ && !drop_taken_ && ev.drop.file)
        handler_->OnDropFile(ev.drop.file);
      // Set even when the file was not accepted; the start and the end of a drop clear it again.
      drop_taken_ = true;
      // SDL hands the string over with the event, so it is freed whether used or not. A handler
      // that needs the path later must copy it.
      SDL_free(ev.drop.file);
      break;
    case SDL_DROPCOMPLETE:
      drop_taken_ = false;
      break;
    default:
      break;
  }
}

// Calls itself for submenus. EndMenu belongs only to a BeginMenu that returned true.
void Window::draw_menu_items(const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.separator) {
      ImGui::Separator();
    } else if (!item.children.empty()) {
      if (ImGui::BeginMenu(strip_mnemonic(item.label).c_str())) {
        draw_menu_items(item.children);
        ImGui::EndMenu();
      }
    } else {
      // Asked again on each frame the menu is open, so a change of state shows without rebuilding
      // the menu.
      const bool enabled = !handler_ || handler_->IsCommandEnabled(item.command);
      const bool checked = handler_ && handler_->IsCommandChecked(item.command);
      if (ImGui::MenuItem(strip_mnemonic(item.label).c_str(),
                          item.shortcut.empty() ? nullptr : item.shortcut.c_str(), checked, enabled))
        pending_commands_.push_back(item.command);
    }
  }
}

// Null returns to the standard look. redraw_ is a plain counter set here without an event, so this
// belongs on the thread that runs the loop.
void Window::set_menu_colours(const MenuColours* colours) {
  menu_colours_on_ = colours != nullptr;
  if (colours) menu_colours_ = *colours;
  redraw_ = 3;
}

namespace {

// Takes 0xRRGGBB and makes it opaque: 0x204060 becomes 32, 64, 96.
ImU32 imgui_rgb(uint32_t rgb) { return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255); }

}  // namespace

// Draws one whole frame. With present false the picture stays in the back buffer, where
// save_screenshot reads it.
void Window::render(bool present) {
  if (!window_) return;
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  int themed = 0;
  if (menu_colours_on_) {
    const MenuColours& c = menu_colours_;
    const std::pair<ImGuiCol, uint32_t> look[] = {
        {ImGuiCol_MenuBarBg, c.bar},       {ImGuiCol_PopupBg, c.item},       {ImGuiCol_Header, c.selected},
        {ImGuiCol_HeaderHovered, c.hot},   {ImGuiCol_HeaderActive, c.selected}, {ImGuiCol_Text, c.text},
        {ImGuiCol_TextDisabled, c.disabled}};
    for (const auto& [col, rgb] : look) ImGui::PushStyleColor(col, imgui_rgb(rgb));
    // Counts the colours pushed, since ImGui requires exactly as many to be popped before the
    // frame ends.
    themed = static_cast<int>(std::size(look));
  }
  bool menu_open = false;
  if (!fullscreen_ && !menu_.empty() && ImGui::BeginMainMenuBar()) {
    for (const Menu& m : menu_) {
      if (ImGui::BeginMenu(strip_mnemonic(m.label).c_str())) {
        // Esc was pressed since the last frame: the menu is closed instead of drawn, and menu_open
        // stays false so that keys reach the frame again.
        if (close_menu_) {
          ImGui::CloseCurrentPopup();
        } else {
          draw_menu_items(m.items);
          menu_open = true;
        }
        ImGui::EndMenu();
      }
    }
    if (menu_colours_on_) {
      // The band under the bar in the line colour.
      const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
      ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(pos.x, pos.y + size.y - 3), ImVec2(pos.x + size.x, pos.y + size.y),
                                                    imgui_rgb(menu_colours_.line));
    }
    ImGui::EndMainMenuBar();
  }
  if (themed) ImGui::PopStyleColor(themed);
  menu_open_ = menu_open;
  // Cleared even if no menu was open, so that an old Esc does not close the next menu.
  close_menu_ = false;
  // Runs between NewFrame and Render, the stretch in which ImGui accepts widgets.
  if (handler_) handler_->OnImGui();
  ImGui::Render();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (handler_) {
    int w = client_w_, h = client_h_, top = menu_h_;
    if (fullscreen_) {
      // In fullscreen the client size does not describe the screen, so the renderer's output size
      // is used.
      SDL_GetRendererOutputSize(renderer_, &w, &h);
      top = 0;
    }
    SDL_Rect vp{0, top, w, h};
    // The viewport moves the origin below the bar, so OnPaint can draw from 0, 0. It is reset
    // afterwards, as ImGui draws in window coordinates.
    SDL_RenderSetViewport(renderer_, &vp);
    handler_->OnPaint(renderer_, Rect{0, 0, w, h});
    SDL_RenderSetViewport(renderer_, nullptr);
  }
  // Drawn after the client area, so that open menus lie on top of it.
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  if (present) SDL_RenderPresent(renderer_);
  // Menu commands run after the frame, so a command may open its own frames.
  std::vector<int> commands;
  // Swapped into a local list, so that a frame drawn by a command neither runs these commands
  // again nor changes the list being walked.
  commands.swap(pending_commands_);
  for (int id : commands)
    if (handler_) handler_->OnCommand(id);
}

// Draws a fresh frame and reads it before it is presented, because the back buffer's content is
// undefined after that. The frame is presented afterwards.
bool Window::save_screenshot(const std::string& path) {
  if (!window_) return false;
  render(false);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            SDL_SaveBMP(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  SDL_RenderPresent(renderer_);
  return ok;
}

void Window::check_move_finished(uint64_t now_ms) {
  // A move counts as finished 250 ms after its last step with no button held.
  if (moved_at_ == 0 || now_ms - moved_at_ < 250) return;
  if (SDL_GetGlobalMouseState(nullptr, nullptr) != 0) return;
  moved_at_ = 0;
  if (handler_) handler_->OnExitSizeMove();
}

// Waits 1 ms when a frame is due and up to 16 ms otherwise, then empties the queue so that many
// events lead to one frame. Once quit_ is set, the events left are not dispatched.
void Window::turn() {
  SDL_Event ev;
  if (SDL_WaitEventTimeout(&ev, redraw_ > 0 ? 1 : 16)) {
    dispatch(ev);
    while (!quit_ && SDL_PollEvent(&ev)) dispatch(ev);
  }
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard lock(post_mutex_);
    // The functions run without the lock, so one of them may call post() itself; its function then
    // waits for the next turn.
    posted.swap(posted_);
  }
  for (auto& fn : posted) fn();
  check_move_finished(SDL_GetTicks64());
}

// A quit_after_ms of 0 sets no limit. OnDestroy is called when the loop ends, while the SDL window
// still exists until destroy().
int Window::run(uint32_t quit_after_ms) {
  const uint64_t start = SDL_GetTicks64();
  redraw_ = 3;
  while (!quit_) {
    turn();
    if (quit_after_ms && SDL_GetTicks64() - start >= quit_after_ms && !quit_) {
      // The time limit goes through dispatch, so that the handler gets its OnClose as with a real
      // close. A refusal is then overruled.
      SDL_Event q{};
      q.type = SDL_QUIT;
      dispatch(q);
      if (!quit_) quit_ = true;
    }
    if (quit_) break;
    if (redraw_ > 0) {
      render();
      --redraw_;
    }
  }
  if (handler_) handler_->OnDestroy();
  return 0;
}

// Keeps the window alive during a longer task. It takes at least one turn even when ms is 0, and
// returns false when the program is to quit; quit_ stays set, so an outer run() ends too.
bool Window::pump(uint32_t ms, bool redraw) {
  const uint64_t start = SDL_GetTicks64();
  if (redraw) redraw_ = 3;
  while (!quit_) {
    turn();
    if (quit_) break;
    if (redraw_ > 0) {
      render();
      --redraw_;
    }
    if (SDL_GetTicks64() - start >= ms) break;
  }
  return !quit_;
}

}  // namespace plat
